// The PNG encoder of the graphics screen: a framebuffer as a 4-bit palette
// PNG with the default sixteen colours, built over zlib alone so that it
// builds wherever zlib does.  The bytes are those libpng's simplified writer
// makes of the same picture, so a picture is the same file on every system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "surface/framebuffer.h"

namespace dz {

// Encodes `screen` as PNG bytes.  On failure returns false with `reason`
// set and `out` empty.
bool EncodePng(const Framebuffer& screen, std::vector<uint8_t>& out, std::string* reason);

}  // namespace dz
