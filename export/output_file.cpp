#include "export/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include "platform/win32/win32_text.h"
#endif

namespace dz::kex {
namespace {

std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
  return _wfopen(Widen(path).c_str(), L"rb");  // the path is UTF-8
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  std::FILE* f = OpenForReading(path);
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    // A directory opens but does not read.
    reason = error == EISDIR || std::filesystem::is_directory(path) ? "Is a directory"
                                                                    : std::strerror(error);
    return false;
  }
  return true;
}

bool WriteOutput(AtomicFileWriter& files, const std::string& path, const std::string& text,
                 std::string& reason) {
  if (path.empty()) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  FileFailure failure;
  if (SaveFile(files, path, text, failure)) return true;
  reason = failure.reason;
  return false;
}

}  // namespace dz::kex
