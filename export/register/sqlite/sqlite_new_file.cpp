#include "export/register/sqlite/sqlite_new_file.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "export/readout/name_text.h"
#include "export/register/sqlite/sqlite_file.h"
#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <io.h>
#include <sys/stat.h>

#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"
#else
#include <unistd.h>
#endif

namespace dz::kex {

std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kChars[random() % (sizeof kChars - 1)];
  return tag;
}

namespace {

// A new, empty file of that name, never one that stood there; false with
// errno set.
bool CreateNew(const std::string& name) {
#ifdef _WIN32
  const int fd = _wopen(SystemPath(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  _close(fd);
#else
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
#endif
  return true;
}

#ifndef _WIN32
// The folder's entries on the disk: a new name survives a power cut.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
#endif

}  // namespace

bool NewFileBeside(const std::string& path, const char* tag, std::string& temp,
                   std::string& reason) {
  // The folder as typed and the name: on Windows `\` and `/` both separate,
  // and "C:new.sqlite" is new.sqlite in drive C's current folder.
#ifdef _WIN32
  size_t cut = path.find_last_of("\\/");
  cut = cut != std::string::npos ? cut + 1 : path.size() >= 2 && path[1] == ':' ? 2 : 0;
#else
  const size_t slash = path.rfind('/');
  const size_t cut = slash == std::string::npos ? 0 : slash + 1;
#endif
  const std::string dir = path.substr(0, cut);
  const std::string base = path.substr(cut);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = dir + "." + base + "." + tag + "-" + RandomTag() + ".tmp";
    if (CreateNew(temp)) return true;
    if (errno != EEXIST) break;
  }
  reason = std::strerror(errno);
  return false;
}

namespace {

sqlite3* OpenWithFlags(const std::string& path, int flags, std::string& reason) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, kChecksumVfs) == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    return db;
  }
  reason = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  return nullptr;
}

}  // namespace

sqlite3* OpenThroughChecksums(const std::string& path, std::string& reason) {
  return OpenWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, reason);
}

sqlite3* OpenReadOnlyThroughChecksums(const std::string& path, std::string& reason) {
  return OpenWithFlags(path, SQLITE_OPEN_READONLY, reason);
}

bool StartArchiveFile(sqlite3* db, std::string& reason) {
  int reserve = kChecksumReserve;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
  return SqliteExec(db, "PRAGMA application_id = " + std::to_string(kArchiveApplicationId), reason);
}

bool SyncFile(const std::string& path, std::string& reason) {
#ifdef _WIN32
  const HANDLE h =
      CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
  if (!ok) reason = std::system_category().message(static_cast<int>(GetLastError()));
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) reason = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
#endif
}

bool RenameInPlace(const std::string& temp, const std::string& path, std::string& reason) {
#ifdef _WIN32
  // Windows renames no file over one that a program holds open: another
  // program's connection is waited for a while, then named as the reason.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(SystemPath(temp).c_str(), SystemPath(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 100) {
      reason = std::system_category().message(static_cast<int>(error));
      if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        reason += " (another program has the archive open)";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
#else
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  SyncFolderOf(path);
  return true;
#endif
}

bool LinkInPlace(const std::string& temp, const std::string& path, std::string& reason) {
#ifdef _WIN32
  // MoveFileEx without MOVEFILE_REPLACE_EXISTING never replaces a file.
  if (MoveFileExW(SystemPath(temp).c_str(), SystemPath(path).c_str(), MOVEFILE_WRITE_THROUGH) ||
      GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)
    return true;
  reason = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
#else
  if (::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    return false;
  }
  SyncFolderOf(path);
  return true;
#endif
}

void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ignored;
  for (const char* tail : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(FsPath(path + tail), ignored);
}

std::string FileUri(const std::string& path, const char* parameters) {
  std::string uri = "file:";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?" + parameters;
}

}  // namespace dz::kex
