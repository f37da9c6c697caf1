// The picture of the graphics screen: one palette index (0-15) a pixel, and
// the default sixteen-colour palette that turns indices into RGB for the
// window and the PNG file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dz {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The mode's default palette: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light green,
// 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white.
const std::array<Rgb, 16>& DefaultPalette();

// Index of `c` in the default palette, or -1 when it is none of its colours.
int PaletteIndexOf(Rgb c);

struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row by row, width * height indices

  // Makes a black picture of that size.
  void Reset(int w, int h);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  void Set(int x, int y, uint8_t colour) { pixels[static_cast<size_t>(y) * width + x] = colour; }
};

}  // namespace dz
