/*
 * Makes working copies of archives in private temporary folders, in one of two ways.
 * OpenPrivateCopy copies the raw files and lets SQLite recover them on the first read;
 * MigratedPrivateCopy copies through SQLite's backup, or takes over a connection that is private
 * already, and then runs the schema steps. A raw copy can therefore be passed on to be migrated
 * without being copied twice. In both, the folder is handed to the connection that is returned.
 */
#include "export/register/sqlite/sqlite_private_copy.h"

#include <filesystem>
#include <system_error>

#include "export/readout/name_text.h"
#include "export/register/sqlite/sqlite_migrations.h"
#include "export/register/sqlite/sqlite_new_file.h"

namespace dz::kex {
namespace {

namespace fs = std::filesystem;

// A new folder of this process's own in the system's temporary folder.
bool MakePrivateFolder(std::string& folder, std::string& reason) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  // A taken name makes create_directory return false without an error, and the loop tries another
  // tag. A real error, also one from looking up the temporary folder, ends it, so a clear `ec`
  // after the loop means that all 100 names were taken.
  for (int attempt = 0; !ec && attempt < 100; ++attempt) {
    const fs::path name = base / ("dozimetar-export-" + RandomTag());
    if (fs::create_directory(name, ec) && !ec) {
      fs::permissions(name, fs::perms::owner_all, ec);
      folder = Utf8Name(name);
      return true;
    }
  }
  reason = "no private folder for a copy (" + (ec ? ec.message() : "taken") + ")";
  return false;
}

// When a file was last changed, and its size: two equal stamps mean no
// write came between them.
struct Stamp {
  bool exists = false;
  uintmax_t size = 0;
  fs::file_time_type time{};
  bool operator==(const Stamp& o) const {
    return exists == o.exists && size == o.size && time == o.time;
  }
};

Stamp StampOf(const std::string& path) {
  Stamp s;
  std::error_code ec;
  s.size = fs::file_size(FsPath(path), ec);
  // A missing file gives the default stamp, so one that is absent both before and after the
  // copying counts as unchanged.
  if (ec) return Stamp{};
  s.time = fs::last_write_time(FsPath(path), ec);
  s.exists = !ec;
  return s;
}

bool CopyBytes(const std::string& from, const std::string& to, std::string& reason) {
  std::error_code ec;
  fs::copy_file(FsPath(from), FsPath(to), fs::copy_options::overwrite_existing, ec);
  // The copy is this process's to write, whatever the archive's own mode.
  if (!ec) fs::permissions(FsPath(to), fs::perms::owner_read | fs::perms::owner_write, ec);
  if (ec) reason = "cannot be copied to be read (" + ec.message() + ")";
  return !ec;
}

// The private copy `copy` (in `folder`) opened read-write; its first read
// lets SQLite recover what lies beside it.
std::unique_ptr<SqliteConnection> OpenCopy(const std::string& copy, const std::string& folder,
                                           std::string& reason) {
  sqlite3* db = OpenThroughChecksums(copy, reason);
  if (!db) return nullptr;
  // The connection holds the handle and the folder from here on, so the early return below gives
  // up both.
  auto connection = std::make_unique<SqliteConnection>(db, nullptr, folder);
  int application = 0;
  // SQLite opens files lazily, so a failed recovery or a file that is no database shows only at
  // this read. The number itself is not used.
  if (!SqliteNumber(db, "PRAGMA application_id", application, reason)) return nullptr;
  return connection;
}

}  // namespace

std::unique_ptr<SqliteConnection> OpenPrivateCopy(const std::string& path, BesideArchive beside,
                                                  std::string& reason) {
  const std::string tail = beside == BesideArchive::Journal ? "-journal" : "-wal";
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string folder;
    if (!MakePrivateFolder(folder, reason)) return nullptr;
    // SQLite finds a journal or log by the database's name plus its tail, so the file beside must
    // become archive.sqlite-journal or archive.sqlite-wal.
    const std::string copy = folder + "/archive.sqlite";
    const Stamp archive = StampOf(path), side = StampOf(path + tail);
    const bool copied = (!side.exists || CopyBytes(path + tail, copy + tail, reason)) &&
                        CopyBytes(path, copy, reason);
    // The stamps taken before the copying must still hold after it for both files; otherwise the
    // pair may mix two states of the archive. Such a pair is deleted and copied afresh, at most
    // three times in all, while a failed copy ends the attempts at once.
    if (copied && StampOf(path) == archive && StampOf(path + tail) == side) {
      return OpenCopy(copy, folder, reason);
    }
    std::error_code ignored;
    fs::remove_all(FsPath(folder), ignored);
    if (!copied) return nullptr;
  }
  reason = "the archive changed while it was copied to be read; run the query again";
  return nullptr;
}

std::unique_ptr<SqliteConnection> MigratedPrivateCopy(std::unique_ptr<SqliteConnection> source,
                                                      int schema, std::string& reason) {
  std::unique_ptr<SqliteConnection> copy;
  if (source->Private()) {
    copy = std::move(source);
  } else {
    std::string folder;
    if (!MakePrivateFolder(folder, reason)) return nullptr;
    sqlite3* db = OpenThroughChecksums(folder + "/archive.sqlite", reason);
    if (!db) {
      std::error_code ignored;
      fs::remove_all(FsPath(folder), ignored);
      return nullptr;
    }
    copy = std::make_unique<SqliteConnection>(db, nullptr, folder);
    // The caller gets this connection in place of `source`, so what was found out about the
    // archive has to move along with it.
    copy->SetChecksummed(source->Checksummed());
    copy->SetNotice(source->Notice());
    // Pages with checksums keep them: the copy's first page is written with
    // room for them before the backup's pages come.
    if (source->Checksummed() && !StartArchiveFile(db, reason)) return nullptr;
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", source->Db(), "main");
    if (!backup) {
      reason = sqlite3_errmsg(db);
      return nullptr;
    }
    // -1 copies all the pages in a single step, so any result but SQLITE_DONE, a busy source
    // included, is a failure.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
      // SQLITE_IOERR_DATA is what the checksum VFS reports for a page that does not match its sum.
      // The pages are read through `source`, so its error code is looked at too, and its reason is
      // the one given.
      reason =
          rc == SQLITE_IOERR_DATA || sqlite3_extended_errcode(source->Db()) == SQLITE_IOERR_DATA
              ? SqliteReason(source->Db())
              : sqlite3_errstr(rc);
      return nullptr;
    }
    source.reset();
  }
  sqlite3* db = copy->Db();
  std::string ignored;
  if (!SqliteExec(db, "BEGIN", reason) || !MigrateSqliteSchema(db, schema, reason) ||
      !SqliteExec(db, "COMMIT", reason)) {
    // This also runs when BEGIN itself failed and there is nothing to undo. Its message goes to
    // `ignored` so that `reason` keeps the first failure.
    SqliteExec(db, "ROLLBACK", ignored);
    return nullptr;
  }
  return copy;
}

}  // namespace dz::kex
