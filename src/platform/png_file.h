// Pictures of the graphics screen as PNG files: a framebuffer encoded as a
// 16-colour palette PNG with the default palette (saved by the callers through
// the atomic file writer), and read back into palette indices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

namespace dz {

// Encodes `screen` as PNG bytes.  On failure returns false with `reason`
// set and `out` empty.
bool EncodePng(const Framebuffer& screen, std::vector<uint8_t>& out, std::string* reason);

// Reads a PNG whose colours are all from the default palette into indices.
// On failure returns false with `reason` set and `out` left empty.
bool ReadPng(const std::string& path, Framebuffer& out, std::string* reason);

}  // namespace dz
