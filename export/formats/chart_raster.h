// A chart drawn into the graphics screen's 16-colour framebuffer, for --chart
// with a .png name: lines, boxes and dots by pixel, labels in the 8x8 font
// (the Croatian letters with their marks, as the font draws them).
#pragma once
#include "export/formats/svg_chart.h"
#include "surface/framebuffer.h"

namespace dz::kex {

// `d` on a white picture of its own size.
void Rasterise(const Drawing& d, Framebuffer& out);

}  // namespace dz::kex
