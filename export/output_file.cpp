/*
 * Reads files whole into memory and sends output one of three ways: to standard output, straight
 * into a device, or through the atomic writer. ResolveOutput chooses between the last two or
 * refuses, and the path it returns is the one written to. Failures come back as false with a
 * reason in words.
 */
#include "export/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "export/output_target.h"
#include "export/standard_stream.h"
#ifdef _WIN32
#include "platform/win32/win32_text.h"
#else
#include <fcntl.h>
#include <unistd.h>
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

// Writes `text` to a device or FIFO in place.  Opened without waiting, so that
// a FIFO nobody reads fails at once instead of hanging; then written with
// waits, as a slow reader takes it.
bool WriteDevice(const std::string& path, const std::string& text, std::string& reason) {
#ifdef _WIN32
  std::FILE* f = _wfopen(Widen(path).c_str(), L"wb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  // errno is kept before fclose can change it. The close counts as part of the write, since
  // buffered bytes may reach the device only then.
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int error = errno;
  if (std::fclose(f) != 0 || !ok) {
    reason = std::strerror(ok ? errno : error);
    return false;
  }
  return true;
#else
  // With no reader on a FIFO, O_NONBLOCK makes this open fail with ENXIO. O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t done = 0;
  // A write may take just part of the text, so the loop goes on from `done`. A return of 0 sets no
  // errno, so it is reported as ENOSPC instead of being tried for ever.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
#endif
}

}  // namespace

// After a failure `bytes` may hold the part read so far; use it only when the result is true.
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
    if (!WriteStandard(stdout, text)) {
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  const OutputTarget target = ResolveOutput(path);
  if (target.kind == OutputKind::Refused) {
    reason = target.reason;
    return false;
  }
  if (target.kind == OutputKind::Device) return WriteDevice(target.path, text, reason);
  FileFailure failure;
  if (SaveFile(files, target.path, text, failure)) return true;
  reason = failure.reason;
  return false;
}

}  // namespace dz::kex
