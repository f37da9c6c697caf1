// The archive's SQLite file, before any table is read: what its path must be
// (only an import creates a missing one; an empty file, a directory or a FIFO
// is no archive), a page checksum on every page (SQLite's checksum VFS shim),
// a wait for another import's lock, and opens that never write a file they
// only read: a query or a check reads the archive as it stands, or a private
// copy of it where the archive itself cannot be read in place (a journal an
// interrupted import left, a write-ahead log, an older schema).
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dz::kex {

// "DOZX": the application id that marks an archive of this program.
constexpr int kArchiveApplicationId = 0x444F5A58;
// How long one connection waits for another's lock (a long import, an
// upgrade of a large archive) before it gives up.
constexpr int kArchiveWaitSeconds = 600;
// The bytes at the end of each page that hold its checksum.
constexpr int kChecksumReserve = 8;
// What a reader is told of a journal that an interrupted import left.
constexpr const char* kInterruptedImport =
    "an import was interrupted: the next import completes the recovery; the archive answers "
    "as before it";

// A read of a page whose checksum is wrong, in words.
constexpr const char* kDamagedPage = "the archive is damaged: a page fails its checksum";

enum class SqliteAccess {
  Import,  // read and write; creates a missing archive; brings an older one up to date first
  Query,   // read only, in this program's schema (an older archive through a private copy)
  Check,   // read only, the pages as they stand (--check, --backup)
};

struct SqliteOpening {
  SqliteAccess access = SqliteAccess::Query;
  // Called once when a wait for another connection's lock passes 1 s.
  std::function<void()> onWait;
  // Asked at each step of such a wait: false gives it up at once.
  std::function<bool()> keepWaiting;
  std::chrono::seconds waitLimit{kArchiveWaitSeconds};
  // An archive on a network file system is refused (its locks do not hold
  // there) unless the operator says it is one desk's only; `fileSystemOf`
  // names the network file system of a path (empty: none), by default the
  // platform's NetworkFileSystemOf.
  bool networkAllowed = false;
  std::function<std::string(const std::string&)> fileSystemOf;
};

// Which file a path names: the same while nothing renames another over it.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const {
    return known == o.known && device == o.device && inode == o.inode;
  }
};
FileIdentity IdentityOf(const std::string& path);

// Why an archive at `path` is refused for where it lies, or empty: a name
// Windows gives a device or a drive that does not exist, and (unless
// `opening` allows it) a network file system, with the advice what to do
// instead.
std::string ArchivePlaceProblem(const std::string& path, const SqliteOpening& opening);

// An open connection with its wait; closing it closes the database (and
// removes a private copy).
class SqliteConnection {
 public:
  struct Wait {
    std::function<void()> onWait;
    std::function<bool()> keepWaiting;
    std::chrono::seconds limit{};
    std::chrono::steady_clock::time_point since{};
    int lastCount = -1;
    bool told = false;
    // The waiting ends as soon as `path` names another file than `identity`.
    std::string path;
    FileIdentity identity;
  };
  SqliteConnection(sqlite3* db, std::unique_ptr<Wait> wait, std::string privateFolder = {});
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  sqlite3* Db() const { return db_; }
  // Every page of the archive carries a checksum that each read verifies.
  bool Checksummed() const { return checksummed_; }
  void SetChecksummed(bool on) { checksummed_ = on; }
  // The archive's path names another file now: an upgrade put a new one in
  // the place of the one this connection has open.
  bool Replaced() const;
  // Read through a private copy, not the archive itself.
  bool Private() const { return !privateFolder_.empty(); }
  // What a reader is told of how the archive was read (kInterruptedImport),
  // or empty.
  const std::string& Notice() const { return notice_; }
  void SetNotice(const std::string& notice) { notice_ = notice; }

 private:
  sqlite3* db_;
  std::unique_ptr<Wait> wait_;
  std::string privateFolder_;
  bool checksummed_ = false;
  std::string notice_;
};

// Opens the archive at `path` as `opening` asks.  An import: the path checked
// first, a missing archive made whole (in this program's schema) beside it
// and linked into place, an archive of other software or of a newer program
// refused before anything is written to it, an older one (no page checksums,
// an older schema, a write-ahead log) brought up to date on a new file
// (sqlite_upgrade.h), and the whole file checked.  A query or a check writes
// nothing where the archive is.  Null with the reason otherwise; the file is
// then as it was.
std::unique_ptr<SqliteConnection> OpenSqliteFile(const std::string& path,
                                                 const SqliteOpening& opening, std::string& reason);

// PRAGMA quick_check over the whole archive: true when it is whole, else
// false with what is damaged.
bool QuickCheck(sqlite3* db, std::string& findings);

// The archive's marks: whose it is, its schema, the room its pages keep for
// a checksum, its journal.  False with the reason when they cannot be read.
struct SqliteLayout {
  int application = 0, objects = 0, schema = 0, reserve = 0;
  bool writeAheadLog = false;
};
bool ReadLayout(sqlite3* db, SqliteLayout& layout, std::string& reason);
// True when the layout is of an archive this program may read; else false
// with the reason (other software's database, a newer program's archive).
bool OwnArchive(const SqliteLayout& layout, std::string& reason);

// The connection's last error in words; a page that fails its checksum is
// called damage.
std::string SqliteReason(sqlite3* db);

// Runs `sql` on `db`; the first column of its last row in `firstValue`.
// False with the reason.
bool SqliteExec(sqlite3* db, const std::string& sql, std::string& reason,
                std::string* firstValue = nullptr);
// The first column of `sql`'s last row as a number.
bool SqliteNumber(sqlite3* db, const char* sql, int& value, std::string& reason);

}  // namespace dz::kex
