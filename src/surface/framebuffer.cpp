#include "surface/framebuffer.h"

namespace dz {

const std::array<Rgb, 16>& DefaultPalette() {
  // The classic sixteen colours of a PC display: full intensity 0xAA, the
  // bright half adds 0x55; brown is dark yellow with its green halved.
  static constexpr std::array<Rgb, 16> kPalette{{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  return kPalette;
}

int PaletteIndexOf(Rgb c) {
  const auto& palette = DefaultPalette();
  for (int i = 0; i < 16; ++i) {
    if (palette[static_cast<size_t>(i)] == c) return i;
  }
  return -1;
}

void Framebuffer::Reset(int w, int h) {
  width = w;
  height = h;
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

}  // namespace dz
