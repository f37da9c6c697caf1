// A small PNG reader for the tests: palette pictures of 1, 2, 4 or 8 bits
// whose colours are all from the default palette, read back into indices.
// It checks every chunk's CRC and undoes all five row filters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "surface/framebuffer.h"

namespace dz::test {

// Decodes PNG bytes.  On failure returns false with `reason` set and `out`
// left empty.
bool DecodePalettePng(const std::vector<uint8_t>& bytes, Framebuffer& out, std::string* reason);

// Reads the bytes of the file at `path`; an unreadable file is an empty one.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Reads and decodes the PNG file at `path`, as DecodePalettePng.
bool ReadPng(const std::string& path, Framebuffer& out, std::string* reason);

}  // namespace dz::test
