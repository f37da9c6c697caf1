// PNG pictures on Windows, for the time until a PNG writer for Windows is
// built in: every call fails and says so, and the older file stays.
#include "platform/png_file.h"

namespace dz {
namespace {
constexpr const char* kUnavailable = "PNG datoteke jos nisu podrzane u ovoj verziji za Windows";
}

bool EncodePng(const Framebuffer&, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  if (reason) *reason = kUnavailable;
  return false;
}

bool ReadPng(const std::string&, Framebuffer&, std::string* reason) {
  if (reason) *reason = kUnavailable;
  return false;
}

}  // namespace dz
