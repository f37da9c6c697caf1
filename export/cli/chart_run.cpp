/*
 * Loads one data file, draws its chart and turns the drawing into PNG or SVG bytes, as the
 * output's name asks. The picture is complete in memory before it is written, so a failure on the
 * way leaves the output alone.
 */
#include "export/cli/chart_run.h"

#include "export/cli/export_run.h"
#include "export/cli/output_file.h"
#include "export/formats/chart_raster.h"
#include "export/formats/dose_charts.h"
#include "surface/png_encoder.h"

namespace dz::kex {
namespace {

// The length is tested first, as size() - 4 would wrap around for a shorter name. "a.Png" matches
// neither spelling and gets SVG.
bool EndsWithPng(const std::string& name) {
  return name.size() >= 4 && (name.compare(name.size() - 4, 4, ".png") == 0 ||
                              name.compare(name.size() - 4, 4, ".PNG") == 0);
}

}  // namespace

int RunChart(const Options& o, AtomicFileWriter& files, std::string& messages) {
  const Loaded loaded = LoadFiles({o.chart}, messages);
  // LoadFiles has already put the error into `messages`.
  if (loaded.readOuts.empty()) return kExitFailed;
  Drawing drawing;
  std::string reason;
  if (!ReadOutChart(loaded.readOuts.front(), drawing, reason)) {
    messages += "dozimetar-export: " + o.chart + ": " + reason + "\n";
    return kExitFailed;
  }
  std::string bytes;
  if (EndsWithPng(o.output)) {
    Framebuffer picture;
    Rasterise(drawing, picture);
    std::vector<uint8_t> png;
    if (!EncodePng(picture, png, &reason)) {
      messages += "dozimetar-export: " + o.output + ": cannot be made: " + reason + "\n";
      return kExitFailed;
    }
    bytes.assign(png.begin(), png.end());
  } else {
    bytes = SvgOf(drawing, true);
  }
  if (!WriteOutputReported(files, o.output, bytes, messages)) return kExitFailed;
  return kExitDone;
}

}  // namespace dz::kex
