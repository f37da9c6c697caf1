#include "export/cli/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "export/cli/output_target.h"
#include "export/cli/standard_stream.h"
#include "text/utf8.h"
#ifdef _WIN32
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dz::kex {

// Writes `text` to a device or FIFO in place.  Opened without waiting, so that
// a FIFO nobody reads fails at once instead of hanging; then written with
// waits, as a slow reader takes it.
bool WriteDevice(const std::string& path, const std::string& text, std::string& reason) {
#ifdef _WIN32
  std::FILE* f = _wfopen(SystemPath(path).c_str(), L"wb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int error = errno;
  if (std::fclose(f) != 0 || !ok) {
    reason = std::strerror(ok ? errno : error);
    return false;
  }
  return true;
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t done = 0;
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

bool WriteOutput(AtomicFileWriter& files, const std::string& path, const std::string& text,
                 std::string& reason) {
  if (path.empty() || path == "-") {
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
#ifdef _WIN32
  if (target.kind == OutputKind::Console) {
    if (WriteConsoleWindow(text)) return true;
    reason = std::strerror(errno);
    return false;
  }
#endif
  FileFailure failure;
  if (SaveFile(files, target.path, text, failure)) return true;
  reason = failure.reason;
  return false;
}

bool WriteOutputReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                         std::string& messages) {
  std::string reason;
  if (WriteOutput(files, path, text, reason)) return true;
  messages += "dozimetar-export: " + (path.empty() ? std::string("standard output") : path) +
              ": cannot be written: " + reason + "\n";
  return false;
}

bool WriteTextReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                       std::string& messages) {
  return WriteOutputReported(files, path, VisibleText(text), messages);
}

}  // namespace dz::kex
