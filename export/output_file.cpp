#include "export/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace dz::kex {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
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

bool WriteOutput(const std::string& path, const std::string& text, std::string& reason) {
  if (path.empty()) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::filesystem::path target(path);
  std::filesystem::path temporary;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 100 && !f; ++attempt) {
    temporary = target;
    temporary.replace_filename("." + target.filename().string() + ".tmp" + std::to_string(attempt));
    f = std::fopen(temporary.string().c_str(), "wbx");
    if (!f && errno != EEXIST) break;
  }
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  int error = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temporary, target, ec);
    if (!ec) return true;
    reason = ec.message();
  } else {
    reason = std::strerror(error);
  }
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace dz::kex
