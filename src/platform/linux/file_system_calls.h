// The system calls that saving a file makes, behind one small class, so that
// tests can make any single step fail or hang and see what the writer leaves.
// The real calls are the default; a test overrides the one it needs.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace dz {

class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Fsync(int fd);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Link(const char* from, const char* to);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Close(int fd);
};

}  // namespace dz
