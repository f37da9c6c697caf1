#include "export/register/sqlite/sqlite_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "export/readout/name_text.h"
#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <io.h>
#include <sys/stat.h>

#include "platform/win32/win32_text.h"
#else
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/linux/terminating_signals_held.h"
#endif

// SQLite's checksum VFS shim (ext/misc/cksumvfs.c), linked in statically: it
// becomes the default VFS, keeps a checksum in the last 8 bytes of every page
// of a database whose pages reserve 8 bytes, and fails a read of a page whose
// checksum is wrong with SQLITE_IOERR_DATA.
extern "C" int sqlite3_register_cksumvfs(const char* unused);

namespace dz::kex {
namespace {

constexpr const char* kChecksumVfs = "cksmvfs";
constexpr auto kWaitNotice = std::chrono::seconds(1);

// Registers the checksum VFS once for the process (it stays for its life).
bool ChecksumVfsReady(std::string& reason) {
  if (sqlite3_vfs_find(kChecksumVfs)) return true;
  if (sqlite3_register_cksumvfs(nullptr) != SQLITE_OK || !sqlite3_vfs_find(kChecksumVfs)) {
    reason = "SQLite's checksum VFS cannot be set up";
    return false;
  }
  return true;
}

// The busy handler: waits in small steps, says once after a second that it
// waits, and gives up after the limit.
int WaitForLock(void* state, int count) {
  auto& w = *static_cast<SqliteConnection::Wait*>(state);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0 || count <= w.lastCount) w.since = now;  // a new wait
  w.lastCount = count;
  if (now - w.since >= w.limit) return 0;
  if (!w.told && now - w.since >= kWaitNotice) {
    w.told = true;
    if (w.onWait) w.onWait();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 2 : 20));
  return 1;
}

bool Exec(sqlite3* db, const char* sql, std::string& reason, std::string* firstValue = nullptr) {
  char* message = nullptr;
  auto keep = [](void* into, int columns, char** values, char**) {
    if (into && columns > 0 && values[0]) *static_cast<std::string*>(into) = values[0];
    return 0;
  };
  if (sqlite3_exec(db, sql, keep, firstValue, &message) == SQLITE_OK) return true;
  reason =
      message && sqlite3_extended_errcode(db) != SQLITE_IOERR_DATA ? message : SqliteReason(db);
  sqlite3_free(message);
  return false;
}

bool Number(sqlite3* db, const char* sql, int& value, std::string& reason) {
  std::string text;
  if (!Exec(db, sql, reason, &text)) return false;
  value = text.empty() ? 0 : std::stoi(text);
  return true;
}

// What stands at the archive's path.  False with the reason when it is no
// archive; `exists` false when nothing is there (and an import may make one).
bool CheckPath(const std::string& path, SqliteAccess access, bool& exists, std::string& reason) {
  namespace fs = std::filesystem;
  exists = false;
  std::error_code ec;
  const fs::file_status st = fs::status(FsPath(path), ec);
  if (st.type() == fs::file_type::not_found) {
    if (access == SqliteAccess::Import) {
      if (fs::is_symlink(fs::symlink_status(FsPath(path), ec))) {
        reason = "a symbolic link to a missing file";
        return false;
      }
      return true;
    }
    reason = std::strerror(ENOENT);
    reason += " (only an import creates an archive)";
    return false;
  }
  if (ec) {
    reason = ec.message();
    return false;
  }
  switch (st.type()) {
    case fs::file_type::regular:
      break;
    case fs::file_type::directory:
      reason = std::strerror(EISDIR);
      return false;
    case fs::file_type::fifo:
      reason = "a FIFO, not an archive file";
      return false;
    case fs::file_type::character:
      reason = "a character device, not an archive file";
      return false;
    case fs::file_type::block:
      reason = "a block device, not an archive file";
      return false;
    case fs::file_type::socket:
      reason = "a socket, not an archive file";
      return false;
    default:
      reason = "not a regular file";
      return false;
  }
  if (fs::file_size(FsPath(path), ec) == 0 && !ec) {
    reason = "an empty file, not an archive (only a missing path becomes a new archive)";
    return false;
  }
  exists = true;
  return true;
}

std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kChars[random() % (sizeof kChars - 1)];
  return tag;
}

// A new, empty file of that name, never one that stood there; false with
// errno set.
bool CreateNew(const std::string& name) {
#ifdef _WIN32
  const int fd = _wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  _close(fd);
#else
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
#endif
  return true;
}

// Gives the finished file `temp` the name `path`, unless a file has that
// name already (another import made it meanwhile: that one is used).  False
// with the reason otherwise.
bool PutInPlace(const std::string& temp, const std::string& path, std::string& reason) {
#ifdef _WIN32
  // MoveFileEx without MOVEFILE_REPLACE_EXISTING never replaces a file.
  if (MoveFileExW(Widen(temp).c_str(), Widen(path).c_str(), MOVEFILE_WRITE_THROUGH) ||
      GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)
    return true;
  reason = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
#else
  if (::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    return false;
  }
  // The new name survives a power cut.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
#endif
}

// A new, empty archive: made whole under a temporary name beside `path`
// (pages with room for their checksum, this program's application id) and
// then given the name `path`, never replacing a file another import made
// there meanwhile.  False with the reason when it cannot be made; nothing of
// it is left then.
bool CreateArchive(const std::string& path, std::string& reason) {
#ifndef _WIN32
  // A few milliseconds: a signal that ends the program waits until the
  // temporary file is gone again.
  TerminatingSignalsHeld held;
#endif
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp;
  bool created = false;
  for (int attempt = 0; attempt < 100 && !created; ++attempt) {
    temp = dir + "." + base + "." + RandomTag() + ".tmp";
    created = CreateNew(temp);
    if (!created && errno != EEXIST) break;
  }
  if (!created) {
    reason = std::strerror(errno);
    return false;
  }
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            kChecksumVfs) == SQLITE_OK;
  if (ok) {
    int reserve = kChecksumReserve;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    const std::string sql =
        "PRAGMA application_id = " + std::to_string(kArchiveApplicationId) + ";";
    ok = Exec(db, sql.c_str(), reason);
  } else {
    reason = db ? sqlite3_errmsg(db) : "out of memory";
  }
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    reason = sqlite3_errmsg(db);
    ok = false;
  }
  ok = ok && PutInPlace(temp, path, reason);
  std::error_code ignored;
  for (const char* tail : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(FsPath(temp + tail), ignored);
  return ok;
}

// The file name as an SQLite URI, for the parameters a read-only file
// system needs.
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

bool OnReadOnlyFileSystem(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  struct statvfs fs {};
  return ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
#endif
}

// Takes an archive out of write-ahead-log mode (the log checked in first).
// That needs the archive to itself: false when another program keeps it open.
bool LeaveWriteAheadLog(sqlite3* db, std::string& reason) {
  std::string mode;
  if (!Exec(db, "PRAGMA journal_mode=DELETE", reason, &mode)) return false;
  if (mode != "delete") {
    reason = "the archive cannot leave its write-ahead log while another program has it open";
    return false;
  }
  return true;
}

int ReserveBytes(sqlite3* db) {
  int query = -1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &query);
  return query;
}

}  // namespace

SqliteConnection::SqliteConnection(sqlite3* db, std::unique_ptr<Wait> wait)
    : db_(db), wait_(std::move(wait)) {
  sqlite3_extended_result_codes(db_, 1);
  if (wait_) sqlite3_busy_handler(db_, WaitForLock, wait_.get());
}

SqliteConnection::~SqliteConnection() {
  sqlite3_close(db_);
}

std::string SqliteReason(sqlite3* db) {
  if (sqlite3_extended_errcode(db) == SQLITE_IOERR_DATA)
    return "the archive is damaged: a page fails its checksum";
  return sqlite3_errmsg(db);
}

bool QuickCheck(sqlite3* db, std::string& findings) {
  findings.clear();
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) != SQLITE_OK) {
    findings = SqliteReason(db);
    return false;
  }
  int rc;
  int shown = 0;
  bool whole = true;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const std::string line = text ? text : "";
    if (line == "ok") continue;
    whole = false;
    if (++shown > 3) continue;
    std::string flat = line;
    for (char& c : flat)
      if (c == '\n') c = ' ';
    findings += (findings.empty() ? "" : "; ") + flat;
  }
  if (rc != SQLITE_DONE) {
    whole = false;
    findings += (findings.empty() ? "" : "; ") + SqliteReason(db);
  }
  sqlite3_finalize(s);
  return whole;
}

namespace {

std::unique_ptr<SqliteConnection> Open(const std::string& path, const SqliteOpening& opening,
                                       bool mayRewrite, std::string& reason) {
  const bool import = opening.access == SqliteAccess::Import;
  bool exists = false;
  if (!CheckPath(path, opening.access, exists, reason)) return nullptr;
  if (!exists && !CreateArchive(path, reason)) return nullptr;

  int flags = SQLITE_OPEN_NOMUTEX | (import ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  std::string name = path;
  // Where the file system itself cannot be written, no writer can come along:
  // the archive is read as it stands, without the log's shared memory.
  if (!import && OnReadOnlyFileSystem(path)) {
    name = FileUri(path, "immutable=1");
    flags |= SQLITE_OPEN_URI;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, kChecksumVfs);
  auto wait = std::make_unique<SqliteConnection::Wait>();
  wait->onWait = opening.onWait;
  wait->limit = opening.waitLimit;
  if (rc != SQLITE_OK) {
    reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
  }
  auto connection = std::make_unique<SqliteConnection>(db, std::move(wait));

  // Whose file is it?  Nothing is written before that is known.
  int application = 0, objects = 0;
  if (!Number(db, "PRAGMA application_id", application, reason) ||
      !Number(db, "SELECT count(*) FROM sqlite_schema", objects, reason))
    return nullptr;
  if (application != kArchiveApplicationId && (objects > 0 || application != 0)) {
    reason = "no archive of dozimetar-export (an SQLite database of other software)";
    return nullptr;
  }

  // The archive keeps a rollback journal, not a write-ahead log: the checksum
  // VFS writes each page's checksum into the page as it goes to the log,
  // after SQLite has summed the frame, so a log that must be recovered
  // (after a crash, or when its last reader could not check it in) ends at
  // its first such frame and silently drops the commits after it.  Older
  // archives in write-ahead-log mode leave it at their next import.
  std::string mode;
  if (import && (!Exec(db, "PRAGMA journal_mode", reason, &mode) ||
                 (mode == "wal" && !LeaveWriteAheadLog(db, reason))))
    return nullptr;

  // Older archives have no room for the checksums: an import gives it to
  // every page by rewriting the file, then opens it again.
  if (import && ReserveBytes(db) != kChecksumReserve) {
    if (ReserveBytes(db) > kChecksumReserve || !mayRewrite) {
      reason = "the archive's pages have no room for a checksum (reserve bytes " +
               std::to_string(ReserveBytes(db)) + ")";
      return nullptr;
    }
    int reserve = kChecksumReserve;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    if (!Exec(db, "VACUUM", reason)) {
      reason = "page checksums cannot be added (VACUUM): " + reason;
      return nullptr;
    }
    connection.reset();
    return Open(path, opening, false, reason);
  }
  connection->SetChecksummed(ReserveBytes(db) == kChecksumReserve);

  // A whole check before an import, and before a query of an archive whose
  // pages have no checksums yet: no answer and no import comes from a
  // damaged page.
  if (opening.access != SqliteAccess::Check && (import || !connection->Checksummed())) {
    std::string findings;
    if (!QuickCheck(db, findings)) {
      reason = "the archive is damaged (" + findings + "); it is left as it is";
      return nullptr;
    }
  }
  return connection;
}

}  // namespace

bool CheckSqliteArchive(const std::string& path, bool& opened, std::string& report) {
  SqliteOpening opening;
  opening.access = SqliteAccess::Check;
  const auto connection = OpenSqliteFile(path, opening, report);
  opened = connection != nullptr;
  if (!connection) return false;
  std::string findings;
  if (!QuickCheck(connection->Db(), findings)) {
    report = "damaged: " + findings;
    return false;
  }
  report = connection->Checksummed()
               ? "whole (every page and its checksum read)"
               : "whole (every page read; its pages have no checksums yet, the next import "
                 "adds them)";
  return true;
}

std::unique_ptr<SqliteConnection> OpenSqliteFile(const std::string& path,
                                                 const SqliteOpening& opening,
                                                 std::string& reason) {
  if (!ChecksumVfsReady(reason)) return nullptr;
  return Open(path, opening, true, reason);
}

}  // namespace dz::kex
