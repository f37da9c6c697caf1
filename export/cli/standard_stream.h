// The exporter's standard output and error: UTF-8 text as it is into a file
// or a pipe; on a Windows console as UTF-16, so that a wearer's name shows in
// its own letters whatever the console's code page (platform/file_access.h).
#pragma once
#include <cstdio>
#include <string_view>

#include "platform/file_access.h"

namespace dz::kex {

// Writes `text` whole to `stream` (stdout or stderr) and flushes it; false
// (with errno set where the C library sets it) when it could not.
inline bool WriteStandard(std::FILE* stream, std::string_view text) {
  return WriteStandardText(stream, text);
}

}  // namespace dz::kex
