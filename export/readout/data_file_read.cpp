#include "export/readout/data_file_read.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/win32_paths.h"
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
  std::FILE* f = _wfopen(SystemPath(path).c_str(), L"rb");  // the path is UTF-8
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

}  // namespace dz::kex
