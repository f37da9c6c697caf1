// The 8x8 bitmap font of the graphics screen (font 0): a glyph for every
// printable ASCII character and for the Croatian letters Č Ć Đ Š Ž č ć đ š ž
// (by their bytes in code page 852, as the instrument stores names), drawn
// for this program.  Offers the eight rows of a character's cell, bit 7 the
// leftmost pixel.
#pragma once
#include <array>
#include <cstdint>

namespace dz {

using GlyphRows = std::array<uint8_t, 8>;

// The cell of character `ch`; characters outside 0x20-0x7E and the Croatian
// letters get a hollow box.
const GlyphRows& Glyph(uint8_t ch);

}  // namespace dz
