#include "export/cli/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "export/cli/output_target.h"
#include "export/cli/standard_stream.h"
#ifdef _WIN32
#include "platform/win32/win32_text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dz::kex {
namespace {

// What a file that is no regular file is, for the message.
const char* KindOfSpecial(unsigned mode) {
#ifdef _WIN32
  (void)mode;
  return "not a regular file";
#else
  return S_ISFIFO(mode)   ? "a FIFO, not a data file"
         : S_ISCHR(mode)  ? "a character device, not a data file"
         : S_ISBLK(mode)  ? "a block device, not a data file"
         : S_ISSOCK(mode) ? "a socket, not a data file"
                          : "not a regular file";
#endif
}

// Opens a regular file for reading, never waiting (a FIFO with no writer
// would block the open).  Null with the reason otherwise; `size` is its size.
std::FILE* OpenRegularFile(const std::string& path, long long& size, std::string& reason) {
#ifdef _WIN32
  std::FILE* f = _wfopen(Widen(path).c_str(), L"rb");  // the path is UTF-8
  if (!f) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct _stat64 st {};
  const bool known = _fstat64(_fileno(f), &st) == 0;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  std::FILE* f = known ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
#endif
  if (!known) {
    reason = std::strerror(errno);
  } else if ((st.st_mode & S_IFMT) == S_IFDIR) {
    reason = std::strerror(EISDIR);
  } else if ((st.st_mode & S_IFMT) != S_IFREG) {
    reason = KindOfSpecial(st.st_mode);
  } else if (st.st_size > static_cast<long long>(kLargestDataFile)) {
    reason = "larger than any data file can be (" + std::to_string(st.st_size) +
             " bytes; a full memory of 4064 records makes about 130 KB, and files over " +
             std::to_string(kLargestDataFile) + " bytes are not read)";
  } else {
    size = st.st_size;
    return f;
  }
  std::fclose(f);
  return nullptr;
}

}  // namespace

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

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  long long size = 0;
  std::FILE* f = OpenRegularFile(path, size, reason);
  if (!f) return false;
  bytes.reserve(static_cast<size_t>(size));
  char buffer[1 << 16];
  size_t n = 0;
  // Read up to one byte more than the limit: a file that grows meanwhile is
  // still not read without end.
  while (bytes.size() <= kLargestDataFile && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.append(buffer, n);
    // The summary comes first: a large file that does not begin like a data
    // file is not read to its end.
    if (bytes.size() >= kDataFileHead && bytes.size() - n < kDataFileHead &&
        std::string_view(bytes).substr(0, kDataFileHead).find("Dozimetar broj:") ==
            std::string_view::npos) {
      std::fclose(f);
      reason = "no data file: its first lines are no read-out's summary";
      return false;
    }
  }
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    reason = std::strerror(error);
    return false;
  }
  if (bytes.size() > kLargestDataFile) {
    reason = "larger than any data file can be (it grew while it was read)";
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

bool WriteOutputReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                         std::string& messages) {
  std::string reason;
  if (WriteOutput(files, path, text, reason)) return true;
  messages += "dozimetar-export: " + (path.empty() ? std::string("standard output") : path) +
              ": cannot be written: " + reason + "\n";
  return false;
}

}  // namespace dz::kex
