/*
 * Creates, opens, marks and installs the database files an archive is built in. A caller claims an
 * unused name in the target's own folder, opens it through the checksum VFS, marks it while it is
 * still empty, and renames or links it once it is filled. The functions keep no state between
 * calls.
 */
#include "export/register/sqlite/sqlite_new_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "export/readout/name_text.h"
#include "export/register/sqlite/sqlite_file.h"
#include "platform/file_access.h"

namespace dz::kex {

std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tag;
  // The - 1 leaves out the array's closing zero byte, which must not land in a file name.
  for (int i = 0; i < 6; ++i) tag += kChars[random() % (sizeof kChars - 1)];
  return tag;
}

bool NewFileBeside(const std::string& path, const char* tag, std::string& temp,
                   std::string& reason) {
  const size_t cut = FileNameStart(path);
  const std::string dir = path.substr(0, cut);
  const std::string base = path.substr(cut);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = dir + "." + base + "." + tag + "-" + RandomTag() + ".tmp";
    if (CreateNewFile(temp)) return true;
    // Only a taken name is worth another tag; other errors would most likely come again.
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
  // SQLite usually hands back a handle even when opening fails: its message has to be copied
  // before the close, and the close is still due. A null handle means there was no memory for one,
  // and closing null does nothing.
  reason = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  return nullptr;
}

}  // namespace

sqlite3* OpenThroughChecksums(const std::string& path, std::string& reason) {
  // The URI flag also holds for ATTACH on this connection; the upgrade needs it to attach the old
  // archive with "mode=ro".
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

bool RenameInPlace(const std::string& temp, const std::string& path, std::string& reason) {
  bool busy = false;
  if (RenameOver(temp, path, busy, reason)) return true;
  if (busy) reason += " (another program has the archive open)";
  return false;
}

bool LinkInPlace(const std::string& temp, const std::string& path, std::string& reason) {
  return LinkNewName(temp, path, reason);
}

void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ignored;
  for (const char* tail : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(FsPath(path + tail), ignored);
}

std::string FileUri(const std::string& path, const char* parameters) {
  std::string uri = "file:";
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, so that bytes from 0x80 up do not become negative indexes into kHex. A space (0x20)
  // becomes %20, and a '%' becomes %25 because SQLite decodes the name again.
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
