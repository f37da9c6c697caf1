#include "export/register/sqlite/sqlite_upgrade.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "export/readout/name_text.h"
#include "export/register/archive_backend.h"
#include "export/register/sqlite/sqlite_migrations.h"
#include "export/register/sqlite/sqlite_new_file.h"
#include "export/register/sqlite/sqlite_statement.h"
#include "platform/file_access.h"

namespace dz::kex {
namespace {

// How long the old file's lock is kept after the rename: an import that
// waited for it notices the new file within its next step (20 ms) and opens
// that one, before the lock would let it write into the old file.
constexpr auto kHoldAfterRename = std::chrono::milliseconds(300);

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The schema objects of the attached archive `old`, tables first, each in
// the order it was made.
struct SchemaObject {
  std::string type, name, sql;
};
bool ObjectsOf(sqlite3* db, std::vector<SchemaObject>& objects, std::string& reason) {
  Statement s;
  if (!s.Prepare(db, R"(
SELECT type, name, sql FROM old.sqlite_schema
WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\_%' ESCAPE '\'
ORDER BY type <> 'table', rowid)")) {
    reason = SqliteReason(db);
    return false;
  }
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) objects.push_back({s.Text(0), s.Text(1), s.Text(2)});
  if (rc == SQLITE_DONE) return true;
  reason = SqliteReason(db);
  return false;
}

// Every table of `old` made again in main with its rows, then its indexes,
// views and triggers: what VACUUM does, on a file whose pages are summed
// from its first page on.
bool CopyRows(sqlite3* db, std::string& reason) {
  std::vector<SchemaObject> objects;
  if (!ObjectsOf(db, objects, reason)) return false;
  for (const SchemaObject& o : objects) {
    if (o.type == "table" &&
        (!SqliteExec(db, o.sql, reason) ||
         !SqliteExec(db,
                     "INSERT INTO main." + Quoted(o.name) + " SELECT * FROM old." + Quoted(o.name),
                     reason)))
      return false;
  }
  int sequences = 0;
  if (!SqliteNumber(db, "SELECT count(*) FROM old.sqlite_schema WHERE name = 'sqlite_sequence'",
                    sequences, reason) ||
      (sequences > 0 &&
       !SqliteExec(db,
                   "DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * "
                   "FROM old.sqlite_sequence",
                   reason)))
    return false;
  for (const SchemaObject& o : objects) {
    if (o.type != "table" && !SqliteExec(db, o.sql, reason)) return false;
  }
  return true;
}

// The archive at `path` attached read-only as `old`.
bool AttachOld(sqlite3* db, const std::string& path, std::string& reason) {
  Statement attach;
  const std::string uri = FileUri(path, "mode=ro");
  if (attach.Prepare(db, "ATTACH ?1 AS old") && attach.Bind(1, uri).Step() == SQLITE_DONE)
    return true;
  reason = SqliteReason(db);
  return false;
}

// The new file at `temp`: the rows of the archive at `path`, migrated from
// `schema`, in one transaction.
bool BuildCopy(const std::string& path, const std::string& temp, int schema, std::string& reason) {
  sqlite3* db = OpenThroughChecksums(temp, reason);
  if (!db) return false;
  // The copy is synced once, whole, before it is checked: it needs no
  // journal of its own (a failed copy is thrown away).
  bool ok = SqliteExec(db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                       "PRAGMA cache_size=-65536",
                       reason) &&
            StartArchiveFile(db, reason) && AttachOld(db, path, reason) &&
            SqliteExec(db, "BEGIN", reason) && CopyRows(db, reason) &&
            SqliteExec(db, "PRAGMA user_version = " + std::to_string(schema), reason) &&
            MigrateSqliteSchema(db, schema, reason) && SqliteExec(db, "COMMIT", reason) &&
            SqliteExec(db, "DETACH old", reason);
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    reason = sqlite3_errmsg(db);
    ok = false;
  }
  return ok;
}

// The rows of every table the new file shares with the old one, counted in
// both: a step may add and drop columns, never rows.
bool SameRows(sqlite3* old, sqlite3* copy, std::string& reason) {
  Statement tables;
  if (!tables.Prepare(copy,
                      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                      "'sqlite\\_%' ESCAPE '\\'")) {
    reason = SqliteReason(copy);
    return false;
  }
  while (tables.Step() == SQLITE_ROW) {
    const std::string name = tables.Text(0);
    int inOld = 0, there = 0, inCopy = 0;
    const std::string exists =
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '" + name + "'";
    if (!SqliteNumber(old, exists.c_str(), there, reason)) return false;
    if (!there) continue;
    const std::string count = "SELECT count(*) FROM " + Quoted(name);
    if (!SqliteNumber(old, count.c_str(), inOld, reason) ||
        !SqliteNumber(copy, count.c_str(), inCopy, reason))
      return false;
    if (inOld != inCopy) {
      reason = "the new file's table " + name + " has " + std::to_string(inCopy) + " rows, the " +
               "archive's " + std::to_string(inOld);
      return false;
    }
  }
  return true;
}

// The new file read again from the disk as --check reads an archive: every
// page and its checksum, this program's marks, the rows of the old file.
bool CheckCopy(const std::string& temp, sqlite3* old, std::string& reason) {
  sqlite3* db = OpenReadOnlyThroughChecksums(temp, reason);
  if (!db) return false;
  SqliteLayout layout;
  std::string findings;
  bool ok = ReadLayout(db, layout, reason);
  if (ok && (layout.application != kArchiveApplicationId || layout.schema != kArchiveSchema ||
             layout.reserve != kChecksumReserve || layout.writeAheadLog)) {
    reason = "the new file is not of this program's layout";
    ok = false;
  }
  if (ok && !QuickCheck(db, findings)) {
    reason = "the new file fails its check (" + findings + ")";
    ok = false;
  }
  ok = ok && SameRows(old, db, reason);
  sqlite3_close(db);
  return ok;
}

// The new files of upgrades that were killed before their rename.  Only an
// upgrade makes them, under the archive's write lock, which this process
// holds now: none of them is another's work in progress.
void RemoveLeftovers(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path archive = FsPath(path);
  const std::string prefix = "." + Utf8Name(archive.filename()) + ".upgrade-";
  std::error_code ec;
  const fs::path folder = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
  std::vector<fs::path> left;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Name(it->path().filename());
    const bool temporary = name.ends_with(".tmp") || name.ends_with(".tmp-journal");
    if (name.starts_with(prefix) && temporary) left.push_back(it->path());
  }
  for (const fs::path& p : left) fs::remove(p, ec);
}

// Where the system renames no file over an open one (Windows), the old file
// is closed before the rename: it must be as it was when it was copied.  A commit grows the
// log or changes the file; closing the old connection, its log taken in
// before the copy, changes neither.
struct FilesStamp {
  uintmax_t size = 0, logSize = 0;
  std::filesystem::file_time_type time{};
  bool operator==(const FilesStamp& o) const {
    return size == o.size && logSize == o.logSize && time == o.time;
  }
};
FilesStamp StampOf(const std::string& path) {
  FilesStamp s;
  std::error_code ec;
  s.size = std::filesystem::file_size(FsPath(path), ec);
  s.time = std::filesystem::last_write_time(FsPath(path), ec);
  s.logSize = std::filesystem::file_size(FsPath(path + "-wal"), ec);
  if (ec) s.logSize = 0;
  return s;
}

// The checked new file `temp` put in the place of the archive at `path`,
// whose write lock `old` holds (and gives up).
UpgradeOutcome PutInPlace(const std::string& path, const std::string& temp,
                          std::unique_ptr<SqliteConnection> old, std::string& reason) {
  std::string ignored;
  if (!RenamesOverOpenFiles()) {
    const FilesStamp copied = StampOf(path);
    SqliteExec(old->Db(), "ROLLBACK", ignored);
    old.reset();
    if (!(StampOf(path) == copied)) return UpgradeOutcome::Replaced;
    return RenameInPlace(temp, path, reason) ? UpgradeOutcome::Done : UpgradeOutcome::Failed;
  }
  if (!RenameInPlace(temp, path, reason)) return UpgradeOutcome::Failed;
  // A write-ahead log of the old layout belongs to the file now gone.
  std::error_code gone;
  std::filesystem::remove(FsPath(path + "-wal"), gone);
  std::filesystem::remove(FsPath(path + "-shm"), gone);
  std::this_thread::sleep_for(kHoldAfterRename);
  SqliteExec(old->Db(), "ROLLBACK", ignored);
  return UpgradeOutcome::Done;
}

}  // namespace

UpgradeOutcome UpgradeSqliteArchive(const std::string& path, std::unique_ptr<SqliteConnection> old,
                                    const SqliteLayout& layout, std::string& reason) {
  sqlite3* db = old->Db();
  std::string ignored;
  // Where the old file is closed before the rename, its log goes into it
  // first, so that the close has nothing left to write.
  if (!RenamesOverOpenFiles() && layout.writeAheadLog)
    SqliteExec(db, "PRAGMA wal_checkpoint(TRUNCATE)", ignored);
  if (!SqliteExec(db, "BEGIN IMMEDIATE", reason))
    return old->Replaced() ? UpgradeOutcome::Replaced : UpgradeOutcome::Failed;
  if (old->Replaced()) {
    SqliteExec(db, "ROLLBACK", ignored);
    return UpgradeOutcome::Replaced;
  }
  RemoveLeftovers(path);
  // Nothing damaged is carried over into the new file.
  std::string findings, temp;
  if (!QuickCheck(db, findings)) {
    SqliteExec(db, "ROLLBACK", ignored);
    reason = "the archive is damaged (" + findings + "); it is left as it is";
    return UpgradeOutcome::Failed;
  }
  bool ok = NewFileBeside(path, "upgrade", temp, reason) &&
            BuildCopy(path, temp, layout.schema, reason) && SyncFile(temp, reason) &&
            CheckCopy(temp, db, reason);
  UpgradeOutcome outcome = UpgradeOutcome::Failed;
  if (ok) outcome = PutInPlace(path, temp, std::move(old), reason);
  if (outcome != UpgradeOutcome::Done) {
    if (!temp.empty()) RemoveDatabaseFiles(temp);
    if (old) SqliteExec(db, "ROLLBACK", ignored);
  }
  if (outcome == UpgradeOutcome::Failed) {
    reason = "the archive cannot be brought up to schema " + std::to_string(kArchiveSchema) +
             " with page checksums (" + reason + "); it is left as it is";
  }
  return outcome;
}

}  // namespace dz::kex
