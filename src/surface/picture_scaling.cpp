/*
 * Scales a framebuffer into a 32-bit pixel buffer in two stages. ScaleSpans works out, separately
 * for columns and rows, which source pixels each target pixel covers; ScalePicture then walks the
 * fitted area and searches the block where two spans cross. The whole target is painted
 * beforehand, so the margins need no step of their own.
 */
#include "surface/picture_scaling.h"

#include <algorithm>

namespace dz {

std::vector<std::pair<int, int>> ScaleSpans(int source, int target) {
  std::vector<std::pair<int, int>> spans(static_cast<size_t>(std::max(target, 0)));
  for (int t = 0; t < target; ++t) {
    // The product is taken in 64 bits so that it cannot overflow an int. Shrinking 5 pixels to 2
    // gives 0 up to 2 and 2 up to 5, with no gap between.
    const int first = static_cast<int>(static_cast<int64_t>(t) * source / target);
    const int end = static_cast<int>(static_cast<int64_t>(t + 1) * source / target);
    // When enlarging, both divisions may give the same number: 2 pixels spread over 5 start at 0,
    // 0, 0, 1, 1, and each span is widened to one pixel.
    spans[static_cast<size_t>(t)] = {first, std::max(end, first + 1)};
  }
  return spans;
}

void ScalePicture(const Framebuffer& screen, const std::array<uint32_t, 16>& colours, uint32_t* out,
                  int width, int height, int pitch) {
  for (int y = 0; y < height; ++y)
    std::fill_n(out + static_cast<size_t>(y) * pitch, width, colours[0]);
  if (screen.width <= 0 || screen.height <= 0 || width <= 0 || height <= 0) return;
  const double scale = std::min(static_cast<double>(width) / screen.width,
                                static_cast<double>(height) / screen.height);
  // A very flat or narrow screen could truncate to 0 here: 1000 x 1 in 100 x 100 has scale 0.1 and
  // height 0, raised to 1.
  const int w = std::clamp(static_cast<int>(screen.width * scale), 1, width);
  const int h = std::clamp(static_cast<int>(screen.height * scale), 1, height);
  const int left = (width - w) / 2;
  const int top = (height - h) / 2;
  const auto columns = ScaleSpans(screen.width, w);
  const auto rows = ScaleSpans(screen.height, h);
  for (int y = 0; y < h; ++y) {
    uint32_t* line = out + static_cast<size_t>(top + y) * pitch + left;
    const auto [y0, y1] = rows[static_cast<size_t>(y)];
    for (int x = 0; x < w; ++x) {
      const auto [x0, x1] = columns[static_cast<size_t>(x)];
      uint8_t c = 0;
      for (int sy = y0; sy < y1 && !c; ++sy) {
        for (int sx = x0; sx < x1 && !c; ++sx) c = screen.At(sx, sy);
      }
      line[x] = colours[c & 0x0F];
    }
  }
}

}  // namespace dz
