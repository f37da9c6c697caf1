/*
 * Passes each virtual call straight to the system call of the same name, leaving results and errno
 * untouched, so callers handle EINTR and short writes themselves.
 */
#include "platform/linux/file_system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace dz {

// The mode matters only when the flags create a file, and the umask is taken from it.
int FileSystemCalls::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t FileSystemCalls::Write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
int FileSystemCalls::Fsync(int fd) {
  return ::fsync(fd);
}
int FileSystemCalls::Fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}
// A symbolic link is described itself, not its target.
int FileSystemCalls::Lstat(const char* path, struct stat* st) {
  return ::lstat(path, st);
}
int FileSystemCalls::Fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
int FileSystemCalls::Fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
int FileSystemCalls::Link(const char* from, const char* to) {
  return ::link(from, to);
}
int FileSystemCalls::Rename(const char* from, const char* to) {
  return ::rename(from, to);
}
int FileSystemCalls::Unlink(const char* path) {
  return ::unlink(path);
}
int FileSystemCalls::Close(int fd) {
  return ::close(fd);
}

}  // namespace dz
