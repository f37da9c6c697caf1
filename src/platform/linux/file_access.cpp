/*
 * Wraps the POSIX file calls the program needs to read, write, create, sync, rename and identify
 * files. Functions with a `reason` parameter fill it from errno when they fail; CreateNewFile,
 * FileDeviceAndInode and WriteStandardText only return false. RenameOver and LinkNewName both
 * finish by syncing the folder that holds the new name. A few functions have nothing to do on this
 * platform and return a fixed answer, such as PathProblem with its empty string.
 */
#include "platform/file_access.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/terminating_signals_held.h"

namespace dz {
namespace {

FileKind KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FileKind::Regular;
    case S_IFDIR:
      return FileKind::Directory;
    case S_IFIFO:
      return FileKind::Fifo;
    case S_IFCHR:
      return FileKind::CharacterDevice;
    case S_IFBLK:
      return FileKind::BlockDevice;
    case S_IFSOCK:
      return FileKind::Socket;
    default:
      return FileKind::Other;
  }
}

// The folder's entries on the disk: a new name survives a power cut.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash is kept, so "/a.txt" gives "/" and "d/a.txt" gives "d/"; a bare name gives ".".
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is passed over: the rename or link before this call has already
  // taken effect.
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::FILE* OpenForReading(const std::string& path, FileKind& kind, long long& size,
                          std::string& reason) {
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting;
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  std::FILE* f = ::fstat(fd, &st) == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    // The reason is taken before close, which may change errno.
    reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  kind = KindOf(st.st_mode);
  size = st.st_size;
  // The stream now owns the descriptor, so the caller's fclose closes both.
  return f;
}

bool WriteInPlace(const std::string& path, const std::string& text, std::string& reason) {
  // Without O_CREAT a missing file is an error. O_NONBLOCK makes a FIFO without a reader fail with
  // ENXIO; it is cleared afterwards so that the writes may wait.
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
      // A count of 0 sets no errno, so it is reported as a full disk.
      reason = std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteStandardText(std::FILE* stream, std::string_view text) {
  // The flush brings out errors that buffering would hide.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

bool WriteConsoleWindow(std::string_view) {
  errno = ENXIO;
  return false;
}

std::string LoginName() {
  // The effective user's account entry comes first; LOGNAME counts only when there is none.
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  const char* name = std::getenv("LOGNAME");
  return name && *name ? name : "?";
}

size_t FileNameStart(const std::string& path) {
  // "d/a.txt" gives 2, a bare name 0.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool CreateNewFile(const std::string& name) {
  // O_EXCL makes an existing name fail, even a dangling link.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool SyncFile(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) reason = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

bool RenameOver(const std::string& temp, const std::string& path, bool& busy, std::string& reason) {
  busy = false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool LinkNewName(const std::string& temp, const std::string& path, std::string& reason) {
  // The link adds a second name: `temp` stays, and a file already at `path` is never replaced.
  if (::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool RenamesOverOpenFiles() {
  return true;
}

bool FileDeviceAndInode(const std::string& path, uint64_t& device, uint64_t& inode) {
  struct stat st {};
  // stat follows links, so a link and its target give the same pair.
  if (::stat(path.c_str(), &st) != 0) return false;
  device = static_cast<uint64_t>(st.st_dev);
  inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

std::string PathProblem(const std::string&) {
  return {};
}

void WithEndingSignalsHeld(const std::function<void()>& step) {
  TerminatingSignalsHeld held;
  step();
}

std::filesystem::path FileSystemPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string NarrowPath(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

bool ExpandsArgument(const std::string&, std::vector<std::string>&) {
  return false;
}

std::string BareDeviceName(const std::string&) {
  return {};
}

}  // namespace dz
