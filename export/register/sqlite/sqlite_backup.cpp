#include "export/register/sqlite/sqlite_backup.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "export/readout/name_text.h"
#include "export/register/sqlite/sqlite_check.h"
#include "export/register/sqlite/sqlite_file.h"
#include "export/register/sqlite/sqlite_new_file.h"

namespace dz::kex {
namespace {

// A file that may be replaced by a backup: none there, or an archive of this
// program (an earlier backup).  False with the reason.
bool MayReplace(const std::string& file, std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(FsPath(file), ec);
  if (st.type() == fs::file_type::not_found) return true;
  std::ifstream in(FsPath(file), std::ios::binary);
  unsigned char header[72] = {};
  const bool archive =
      st.type() == fs::file_type::regular &&
      in.read(reinterpret_cast<char*>(header), sizeof header) &&
      std::memcmp(header, "SQLite format 3", 16) == 0 &&
      (header[68] << 24 | header[69] << 16 | header[70] << 8 | header[71]) == kArchiveApplicationId;
  if (!archive)
    reason = "no archive of dozimetar-export (a backup replaces only an earlier backup)";
  return archive;
}

// The copy at `temp` read again from the disk: whole, every page and its
// checksum (where the archive has them), this program's.
bool CheckBackup(const std::string& temp, std::string& reason) {
  bool opened = false;
  std::string report;
  if (CheckSqliteArchive(temp, opened, report)) return true;
  reason = "the copy fails its check (" + report + ")";
  return false;
}

// SQLite's backup of `source` into the new file `temp`; its pages summed
// anew when `checksummed`.
bool CopyPages(sqlite3* source, bool checksummed, const std::string& temp, std::string& reason) {
  sqlite3* db = OpenThroughChecksums(temp, reason);
  if (!db) return false;
  bool ok = !checksummed || StartArchiveFile(db, reason);
  if (ok) {
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", source, "main");
    const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    if (backup) sqlite3_backup_finish(backup);
    ok = rc == SQLITE_DONE;
    if (!ok)
      reason = sqlite3_errcode(source) != SQLITE_OK ? SqliteReason(source)
                                                    : std::string(sqlite3_errmsg(db));
  }
  // An archive read through a copy of its write-ahead log: the backup keeps
  // a rollback journal, as the program's archives do.
  ok = ok && SqliteExec(db, "PRAGMA journal_mode=DELETE", reason);
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    reason = sqlite3_errmsg(db);
    ok = false;
  }
  return ok;
}

}  // namespace

bool BackupSqliteArchive(const std::string& path, const std::string& file, std::string& report,
                         std::string& notice, std::string& reason) {
  if (!MayReplace(file, reason)) return false;
  SqliteOpening opening;
  opening.access = SqliteAccess::Check;
  std::unique_ptr<SqliteConnection> connection = OpenSqliteFile(path, opening, reason);
  sqlite3* unverified = nullptr;
  if (!connection) {
    // Stale checksums (another SQLite program rewrote pages) are the one
    // fault a backup mends: the pages are read unverified and summed anew.
    if (reason != kDamagedPage || !StaleChecksums(path)) return false;
    unverified = OpenUnverified(path, reason);
    if (!unverified) return false;
    notice =
        "pages rewritten by another SQLite program (their checksums are stale) were "
        "given checksums anew";
  } else {
    notice = connection->Notice();
  }
  sqlite3* source = connection ? connection->Db() : unverified;
  int reserve = -1;
  sqlite3_file_control(source, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
  std::string temp;
  bool ok = NewFileBeside(file, "backup", temp, reason) &&
            CopyPages(source, reserve == kChecksumReserve, temp, reason) &&
            SyncFile(temp, reason) && CheckBackup(temp, reason) &&
            RenameInPlace(temp, file, reason);
  if (unverified) sqlite3_close(unverified);
  if (!ok && !temp.empty()) RemoveDatabaseFiles(temp);
  if (ok) {
    report = reserve == kChecksumReserve
                 ? "a copy of " + path + ", whole (every page and its checksum read)"
                 : "a copy of " + path + ", whole (every page read; no checksums yet)";
  }
  return ok;
}

}  // namespace dz::kex
