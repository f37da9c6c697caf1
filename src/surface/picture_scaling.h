// A graphics screen fitted into a window of any size: kept in proportion,
// centred on black, and shrunk so that no lit pixel is lost (a diagram's
// points are single pixels).  Free of any window system.
#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "surface/framebuffer.h"

namespace dz {

// For each of `target` pixels, the first of `source` pixels it covers and one
// past the last; never empty, so enlarging repeats pixels.
std::vector<std::pair<int, int>> ScaleSpans(int source, int target);

// Fills `out` (width x height 32-bit pixels, `pitch` pixels a row) with
// `screen` scaled to fit, colour index i written as colours[i].  Where
// several picture pixels meet in one, the first lit one (not colour 0) wins.
void ScalePicture(const Framebuffer& screen, const std::array<uint32_t, 16>& colours, uint32_t* out,
                  int width, int height, int pitch);

}  // namespace dz
