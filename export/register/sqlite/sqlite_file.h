// The archive's SQLite file, before any table is read: what its path must be
// (only an import creates a missing one; an empty file, a directory or a FIFO
// is no archive), read-only opens for queries, a page checksum on every page
// (SQLite's checksum VFS shim), and a wait for another import's lock.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace dz::kex {

// "DOZX": the application id that marks an archive of this program.
constexpr int kArchiveApplicationId = 0x444F5A58;
// How long one connection waits for another's lock (a long import, a
// migration of a large archive) before it gives up.
constexpr int kArchiveWaitSeconds = 600;
// The bytes at the end of each page that hold its checksum.
constexpr int kChecksumReserve = 8;

enum class SqliteAccess {
  Import,  // read and write; creates a missing archive, adds page checksums
  Query,   // read only; the archive must exist
  Check,   // read only, for PRAGMA quick_check: nothing checked or changed on opening
};

struct SqliteOpening {
  SqliteAccess access = SqliteAccess::Query;
  // Called once when a wait for another connection's lock passes 1 s.
  std::function<void()> onWait;
  std::chrono::seconds waitLimit{kArchiveWaitSeconds};
};

// An open connection with its wait; closing it closes the database.
class SqliteConnection {
 public:
  struct Wait {
    std::function<void()> onWait;
    std::chrono::seconds limit{};
    std::chrono::steady_clock::time_point since{};
    int lastCount = -1;
    bool told = false;
  };
  SqliteConnection(sqlite3* db, std::unique_ptr<Wait> wait);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  sqlite3* Db() const { return db_; }
  // Every page of the archive carries a checksum that each read verifies.
  bool Checksummed() const { return checksummed_; }
  void SetChecksummed(bool on) { checksummed_ = on; }

 private:
  sqlite3* db_;
  std::unique_ptr<Wait> wait_;
  bool checksummed_ = false;
};

// Opens the archive at `path` as `opening` asks: the path checked first, a
// missing archive (for an import) made whole beside it and linked into place,
// an archive of other software refused before anything is written to it, and
// for an import every page given a checksum (an older archive is rewritten
// with VACUUM) and the whole file checked.  Null with the reason otherwise;
// the file is then as it was.
std::unique_ptr<SqliteConnection> OpenSqliteFile(const std::string& path,
                                                 const SqliteOpening& opening, std::string& reason);

// PRAGMA quick_check over the whole archive: true when it is whole, else
// false with what is damaged.
bool QuickCheck(sqlite3* db, std::string& findings);

// --check: opens the archive at `path` read-only and checks every page.  True
// when it is whole; `report` says what was found, or (`opened` false) why it
// cannot be opened.
bool CheckSqliteArchive(const std::string& path, bool& opened, std::string& report);

// The connection's last error in words; a page that fails its checksum is
// called damage.
std::string SqliteReason(sqlite3* db);

}  // namespace dz::kex
