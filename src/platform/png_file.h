// Pictures of the graphics screen as PNG files: a framebuffer encoded as a
// 16-colour palette PNG with the default palette, written safely beside its
// final name, and read back into palette indices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

namespace dz {

// Encodes `screen` as PNG bytes.  On failure returns false with `reason`
// set and `out` empty.
bool EncodePng(const Framebuffer& screen, std::vector<uint8_t>& out, std::string* reason);

// Writes `screen` to `path`: into a temporary file beside it, renamed over
// `path` only when every byte is written and the file closed without error,
// so a failure leaves whatever stood at `path` untouched.  On failure returns
// false with the system's reason in `reason`.
bool WritePng(const Framebuffer& screen, const std::string& path, std::string* reason);

// Reads a PNG whose colours are all from the default palette into indices.
// On failure returns false with `reason` set and `out` left empty.
bool ReadPng(const std::string& path, Framebuffer& out, std::string* reason);

}  // namespace dz
