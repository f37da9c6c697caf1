// --chart: one read-out's dose and dose rate over time, drawn from its .KEX
// file into an SVG file or, through the graphics screen's PNG encoder, a PNG.
#pragma once
#include <string>

#include "export/cli/options.h"
#include "output/atomic_file.h"

namespace dz::kex {

// The exit code; messages for standard error are appended to `messages`.
// The output is replaced only when the whole picture is written.
int RunChart(const Options& o, AtomicFileWriter& files, std::string& messages);

}  // namespace dz::kex
