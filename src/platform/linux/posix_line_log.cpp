/*
 * Appends bytes to a log so that a failed write leaves no partial line. The size is noted before
 * the first write, because that is the length the file is cut back to. Success is returned only
 * after the bytes are synced and the file is closed.
 */
#include "platform/linux/posix_line_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dz {
namespace {

// "a.log" gives "." and "/var/a.log" gives "/var"; "/a.log" needs its own case, since cutting at
// slash 0 would leave an empty path.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool PosixLineLog::Append(const std::string& path, std::string_view bytes, std::string& reason) {
  // Asked before the open, because O_CREAT makes the file exist either way.
  const bool existed = ::access(path.c_str(), F_OK) == 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISREG(st.st_mode) ? std::strerror(errno) : "not a regular file";
    ::close(fd);
    return false;
  }
  const off_t before = st.st_size;
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so a full disk is reported in its place.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (err != 0) {
    // Half a line is no line: the log goes back to its last whole line.
    if (::ftruncate(fd, before) == 0) ::fsync(fd);
    ::close(fd);
    reason = std::strerror(err);
    return false;
  }
  if (::close(fd) != 0 && errno != EINTR) {
    reason = std::strerror(errno);
    return false;
  }
  if (!existed) {
    // The new file's name must survive a power cut as well as its bytes.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

}  // namespace dz
