#include "export/register/sqlite/sqlite_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "export/readout/name_text.h"
#include "export/register/archive_backend.h"
#include "export/register/sqlite/sqlite_migrations.h"
#include "export/register/sqlite/sqlite_new_file.h"
#include "export/register/sqlite/sqlite_private_copy.h"
#include "export/register/sqlite/sqlite_upgrade.h"
#include "platform/file_access.h"
#include "platform/storage.h"

// SQLite's checksum VFS shim (ext/misc/cksumvfs.c), linked in statically: it
// becomes the default VFS, keeps a checksum in the last 8 bytes of every page
// of a database whose pages reserve 8 bytes, and fails a read of a page whose
// checksum is wrong with SQLITE_IOERR_DATA.
extern "C" int sqlite3_register_cksumvfs(const char* unused);

namespace dz::kex {
namespace {

constexpr auto kWaitNotice = std::chrono::seconds(1);

// Registers the checksum VFS once for the process (it stays for its life).
bool ChecksumVfsReady(std::string& reason) {
  if (sqlite3_vfs_find(kChecksumVfs)) return true;
  // The checksums wrap the default VFS: where SQLite has it (Windows), the
  // one that takes paths longer than 260 characters (it gives them to the
  // system in \\?\ form).
  if (sqlite3_vfs* longPaths = sqlite3_vfs_find("win32-longpath"))
    sqlite3_vfs_register(longPaths, 1);
  if (sqlite3_register_cksumvfs(nullptr) != SQLITE_OK || !sqlite3_vfs_find(kChecksumVfs)) {
    reason = "SQLite's checksum VFS cannot be set up";
    return false;
  }
  return true;
}

// The busy handler: waits in small steps, says once after a second that it
// waits, and gives up after the limit, when the one who waits no longer
// wants to, or at once when the archive's path names another file now (the
// connection then opens that one).
int WaitForLock(void* state, int count) {
  auto& w = *static_cast<SqliteConnection::Wait*>(state);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0 || count <= w.lastCount) w.since = now;  // a new wait
  w.lastCount = count;
  if (now - w.since >= w.limit) return 0;
  if (w.keepWaiting && !w.keepWaiting()) return 0;
  if (!w.path.empty() && !(IdentityOf(w.path) == w.identity)) return 0;
  if (!w.told && now - w.since >= kWaitNotice) {
    w.told = true;
    if (w.onWait) w.onWait();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 2 : 20));
  return 1;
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

// A new archive of this program's schema: made whole under a temporary name
// beside `path` and then given the name `path`, never replacing a file
// another import made there meanwhile.  False with the reason when it cannot
// be made; nothing of it is left then.
bool CreateArchiveFile(const std::string& path, std::string& reason) {
  std::string temp;
  if (!NewFileBeside(path, "new", temp, reason)) return false;
  sqlite3* db = OpenThroughChecksums(temp, reason);
  bool ok = db && StartArchiveFile(db, reason) && SqliteExec(db, "BEGIN", reason) &&
            MigrateSqliteSchema(db, 0, reason) && SqliteExec(db, "COMMIT", reason);
  if (db && sqlite3_close(db) != SQLITE_OK && ok) {
    reason = sqlite3_errmsg(db);
    ok = false;
  }
  ok = ok && LinkInPlace(temp, path, reason);
  RemoveDatabaseFiles(temp);
  return ok;
}

bool CreateArchive(const std::string& path, std::string& reason) {
  // A few milliseconds: a signal that ends the program waits until the
  // temporary file is gone again.
  bool ok = false;
  WithEndingSignalsHeld([&] { ok = CreateArchiveFile(path, reason); });
  return ok;
}

// The archive opened where it is, read-write or read-only, with its wait.
// The path is looked at before and after: the connection is on the file the
// path names (an upgrade may rename a new one into place at any time).
std::unique_ptr<SqliteConnection> OpenInPlace(const std::string& path, const SqliteOpening& opening,
                                              bool write, std::string& reason) {
  const int flags = SQLITE_OPEN_NOMUTEX | (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const FileIdentity before = IdentityOf(path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, kChecksumVfs);
    if (rc != SQLITE_OK) {
      reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close(db);
      return nullptr;
    }
    if (!(IdentityOf(path) == before)) {
      sqlite3_close(db);
      continue;
    }
    auto wait = std::make_unique<SqliteConnection::Wait>();
    wait->onWait = opening.onWait;
    wait->keepWaiting = opening.keepWaiting;
    wait->limit = opening.waitLimit;
    wait->path = path;
    wait->identity = before;
    return std::make_unique<SqliteConnection>(db, std::move(wait));
  }
  reason = "the archive was replaced again and again while it was opened";
  return nullptr;
}

// An import's archive: today's schema with page checksums and a rollback
// journal, whole.  An older one is brought up to date first, on a new file.
std::unique_ptr<SqliteConnection> OpenForImport(const std::string& path,
                                                const SqliteOpening& opening, std::string& reason) {
  for (int round = 0; round < 5; ++round) {
    auto connection = OpenInPlace(path, opening, true, reason);
    if (!connection) return nullptr;
    // Whose file is it?  Nothing is written before that is known (a journal
    // an interrupted import left is rolled back here, as SQLite does).
    SqliteLayout layout;
    if (!ReadLayout(connection->Db(), layout, reason)) {
      if (connection->Replaced()) continue;
      return nullptr;
    }
    if (!OwnArchive(layout, reason)) return nullptr;
    if (layout.reserve > kChecksumReserve) {
      reason = "the archive's pages have no room for a checksum (reserve bytes " +
               std::to_string(layout.reserve) + ")";
      return nullptr;
    }
    if (layout.schema < kArchiveSchema || layout.reserve != kChecksumReserve ||
        layout.writeAheadLog) {
      if (UpgradeSqliteArchive(path, std::move(connection), layout, reason) ==
          UpgradeOutcome::Failed)
        return nullptr;
      continue;  // the path names the new file now
    }
    connection->SetChecksummed(true);
    // A whole check before an import: no import builds on a damaged page.
    std::string findings;
    if (!QuickCheck(connection->Db(), findings)) {
      reason = "the archive is damaged (" + findings + "); it is left as it is";
      return nullptr;
    }
    return connection;
  }
  reason = "the archive was replaced again and again while it was opened";
  return nullptr;
}

// What the file's first 100 bytes say: whether it keeps a write-ahead log
// (bytes 18 and 19), its schema (user_version, bytes 60-63) and application
// id (bytes 68-71).
struct FileHeader {
  bool writeAheadLog = false;
  SqliteLayout layout;
};
bool ReadHeader(const std::string& path, FileHeader& h) {
  std::ifstream file(FsPath(path), std::ios::binary);
  unsigned char b[100] = {};
  if (!file.read(reinterpret_cast<char*>(b), sizeof b) ||
      std::memcmp(b, "SQLite format 3", 16) != 0)
    return false;
  auto number = [&](int at) { return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
  h.writeAheadLog = b[18] == 2;
  h.layout.schema = number(60);
  h.layout.application = number(68);
  h.layout.objects = 1;
  return true;
}

// A reader's archive, opened read-only where it is, or a private copy where
// it cannot be read in place: a write-ahead log (a reader would have to
// write its shared memory beside it), or a journal an interrupted import
// left (rolled back in the copy: the archive as it was before that import).
std::unique_ptr<SqliteConnection> OpenToRead(const std::string& path, const SqliteOpening& opening,
                                             std::string& reason) {
  FileHeader header;
  if (ReadHeader(path, header) && header.writeAheadLog)
    return OpenPrivateCopy(path, BesideArchive::Log, reason);
  auto connection = OpenInPlace(path, opening, false, reason);
  if (!connection) return nullptr;
  int application = 0;
  if (SqliteNumber(connection->Db(), "PRAGMA application_id", application, reason)) {
    return connection;
  }
  if (sqlite3_extended_errcode(connection->Db()) != SQLITE_READONLY_ROLLBACK) return nullptr;
  connection.reset();
  connection = OpenPrivateCopy(path, BesideArchive::Journal, reason);
  if (connection) connection->SetNotice(kInterruptedImport);
  return connection;
}

std::unique_ptr<SqliteConnection> OpenForReading(const std::string& path,
                                                 const SqliteOpening& opening,
                                                 std::string& reason) {
  auto connection = OpenToRead(path, opening, reason);
  if (!connection) return nullptr;
  SqliteLayout layout;
  if (!ReadLayout(connection->Db(), layout, reason) || !OwnArchive(layout, reason)) return nullptr;
  connection->SetChecksummed(layout.reserve == kChecksumReserve);
  // A query reads an older archive as this program's schema shows it: a
  // private copy brought up to it (the archive itself waits for an import).
  if (opening.access == SqliteAccess::Query && layout.schema < kArchiveSchema) {
    connection = MigratedPrivateCopy(std::move(connection), layout.schema, reason);
    if (!connection) {
      reason = "the archive has schema " + std::to_string(layout.schema) +
               ", older than this program's " + std::to_string(kArchiveSchema) +
               ", and cannot be read here (" + reason +
               "): import into it once (any data file) to bring it up to date";
      return nullptr;
    }
    const std::string older = "the archive has schema " + std::to_string(layout.schema) +
                              ", older than this program's " + std::to_string(kArchiveSchema) +
                              ": it is read through a private copy brought up to date, and its "
                              "next import brings the archive itself up";
    connection->SetNotice(connection->Notice().empty() ? older
                                                       : connection->Notice() + "; " + older);
  }
  // A whole check before a query of an archive whose pages have no
  // checksums yet: no answer comes from a damaged page.
  if (opening.access == SqliteAccess::Query && !connection->Checksummed()) {
    std::string findings;
    if (!QuickCheck(connection->Db(), findings)) {
      reason = "the archive is damaged (" + findings + "); it is left as it is";
      return nullptr;
    }
  }
  return connection;
}

// Whose file is it?  Known before an import opens it to write: a database of
// other software or of a newer program is never written, not even by SQLite
// rolling back its journal or taking in its log.  An archive of this program
// is known by its header (its application id and schema stay as they were
// made); any other file is read as a query reads it.
bool IdentifiedForImport(const std::string& path, const SqliteOpening& opening,
                         std::string& reason) {
  FileHeader header;
  if (ReadHeader(path, header) && header.layout.application == kArchiveApplicationId)
    return OwnArchive(header.layout, reason);
  SqliteOpening look = opening;
  look.access = SqliteAccess::Check;
  return OpenForReading(path, look, reason) != nullptr;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  // Where none is known (Windows renames no file over an open one), the file
  // a connection has open stays the one its path names.
  id.known = FileDeviceAndInode(path, id.device, id.inode);
  return id;
}

SqliteConnection::SqliteConnection(sqlite3* db, std::unique_ptr<Wait> wait,
                                   std::string privateFolder)
    : db_(db), wait_(std::move(wait)), privateFolder_(std::move(privateFolder)) {
  sqlite3_extended_result_codes(db_, 1);
  if (wait_) sqlite3_busy_handler(db_, WaitForLock, wait_.get());
}

SqliteConnection::~SqliteConnection() {
  sqlite3_close(db_);
  if (!privateFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(FsPath(privateFolder_), ignored);
  }
}

bool SqliteConnection::Replaced() const {
  return wait_ && !wait_->path.empty() && !(IdentityOf(wait_->path) == wait_->identity);
}

std::string SqliteReason(sqlite3* db) {
  if (sqlite3_extended_errcode(db) == SQLITE_IOERR_DATA) return kDamagedPage;
  return sqlite3_errmsg(db);
}

bool SqliteExec(sqlite3* db, const std::string& sql, std::string& reason, std::string* firstValue) {
  char* message = nullptr;
  auto keep = [](void* into, int columns, char** values, char**) {
    if (into && columns > 0 && values[0]) *static_cast<std::string*>(into) = values[0];
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), keep, firstValue, &message) == SQLITE_OK) return true;
  reason =
      message && sqlite3_extended_errcode(db) != SQLITE_IOERR_DATA ? message : SqliteReason(db);
  sqlite3_free(message);
  return false;
}

bool SqliteNumber(sqlite3* db, const char* sql, int& value, std::string& reason) {
  std::string text;
  if (!SqliteExec(db, sql, reason, &text)) return false;
  value = text.empty() ? 0 : std::stoi(text);
  return true;
}

bool ReadLayout(sqlite3* db, SqliteLayout& layout, std::string& reason) {
  std::string mode;
  if (!SqliteNumber(db, "PRAGMA application_id", layout.application, reason) ||
      !SqliteNumber(db, "SELECT count(*) FROM sqlite_schema", layout.objects, reason) ||
      !SqliteNumber(db, "PRAGMA user_version", layout.schema, reason) ||
      !SqliteExec(db, "PRAGMA journal_mode", reason, &mode))
    return false;
  layout.reserve = -1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &layout.reserve);
  layout.writeAheadLog = mode == "wal";
  return true;
}

bool OwnArchive(const SqliteLayout& layout, std::string& reason) {
  if (layout.application != kArchiveApplicationId &&
      (layout.objects > 0 || layout.application != 0)) {
    reason = "no archive of dozimetar-export (an SQLite database of other software)";
    return false;
  }
  if (layout.schema > kArchiveSchema) {
    reason = "an archive of a newer dozimetar-export (schema " + std::to_string(layout.schema) +
             "; this program knows schema " + std::to_string(kArchiveSchema) + " and older)";
    return false;
  }
  return true;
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

std::string ArchivePlaceProblem(const std::string& path, const SqliteOpening& opening) {
  if (std::string problem = PathProblem(path); !problem.empty()) return problem;
  if (opening.networkAllowed) return {};
  const std::string fileSystem =
      opening.fileSystemOf ? opening.fileSystemOf(path) : NetworkFileSystemOf(path);
  if (fileSystem.empty()) return {};
  return "on " + fileSystem +
         ", where SQLite's locking does not hold: desks writing to it at once can damage the "
         "archive. Keep the archive on this machine's own disk, or share a PostgreSQL register "
         "(--archive postgresql://USER@HOST/DATABASE); --allow-network-archive opens it all "
         "the same, for this run";
}

std::unique_ptr<SqliteConnection> OpenSqliteFile(const std::string& path,
                                                 const SqliteOpening& opening,
                                                 std::string& reason) {
  if (!ChecksumVfsReady(reason)) return nullptr;
  if (opening.access != SqliteAccess::Check) {
    reason = ArchivePlaceProblem(path, opening);
    if (!reason.empty()) return nullptr;
  }
  bool exists = false;
  if (!CheckPath(path, opening.access, exists, reason)) return nullptr;
  std::unique_ptr<SqliteConnection> connection;
  if (opening.access != SqliteAccess::Import) {
    connection = OpenForReading(path, opening, reason);
  } else if (exists ? IdentifiedForImport(path, opening, reason) : CreateArchive(path, reason)) {
    connection = OpenForImport(path, opening, reason);
  }
  // The way to a private copy passes failed reads: none of them is left.
  if (connection) reason.clear();
  // A first page that fails its checksum is most often one that another
  // SQLite program rewrote: --check tells which it is, and what to do.
  if (!connection && reason == kDamagedPage && opening.access != SqliteAccess::Check)
    reason += " (--check tells whether another SQLite program rewrote it)";
  return connection;
}

}  // namespace dz::kex
