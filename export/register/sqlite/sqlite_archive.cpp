// The archive in an SQLite database (rollback journal, one transaction a file).
#include <sqlite3.h>

#include <map>
#include <vector>

#include "export/readout/local_time.h"
#include "export/readout/read_out.h"
#include "export/register/archive_backend.h"
#include "export/register/register_sql.h"
#include "export/register/sqlite/sqlite_backend.h"
#include "export/register/sqlite/sqlite_check.h"
#include "export/register/sqlite/sqlite_file.h"
#include "export/register/sqlite/sqlite_identities.h"
#include "export/register/sqlite/sqlite_statement.h"

namespace dz::kex {
namespace {

// Instants are kept as integer seconds since 1970-01-01T00:00:00Z.
std::optional<Instant> InstantOf(const Statement& s, int column) {
  // A NULL time stays distinct from 0, which is a real instant (the start of 1970); callers that
  // need a plain number choose their own fallback.
  if (s.IsNull(column)) return std::nullopt;
  return s.Int(column);
}

// One connection with the statements prepared on it, serving queries and imports alike. Methods
// share the cached statements, and with them their bindings and row position, so a method must
// reset a statement before it leaves it, and two calls must not run the same one at once.
class SqliteArchive final : public ArchiveBackend {
 public:
  SqliteArchive(std::unique_ptr<SqliteConnection> connection, std::string path,
                SqliteOpening opening)
      : connection_(std::move(connection)),
        db_(connection_->Db()),
        path_(std::move(path)),
        opening_(std::move(opening)) {}
  ~SqliteArchive() override {
    // The statements go before the connection they belong to.
    statements_.clear();
  }

  // The connection's archive is of this program's schema (the opener saw to
  // it); an import's gets its settings.  False with the reason.
  bool Ready(std::string& reason) {
    int schema = 0;
    if (!Single("PRAGMA user_version", schema, reason)) return false;
    if (schema != kArchiveSchema) {
      reason = "the archive has schema " + std::to_string(schema) + ", not " +
               std::to_string(kArchiveSchema);
      return false;
    }
    // Each commit is on the disk before it is reported: a dose once
    // imported survives a power cut.
    return opening_.access != SqliteAccess::Import ||
           Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-65536;",
                reason);
  }

  std::string Notice() const override { return connection_->Notice(); }

  // The whole file goes in or nothing does: a failure at any step rolls back the period, read-out
  // and records together. The result is cleared too, so its counts never describe rows that were
  // undone.
  bool Import(const NewReadOut& r, ImportResult& result, std::string& reason) override {
    result = ImportResult{};
    if (!Begin(reason)) return false;
    const bool ok = ImportInTransaction(r, result, reason);
    std::string ignored;
    if (!ok) {
      // The rollback's own message goes to `ignored`, so that `reason` keeps the failure that
      // caused it.
      Exec("ROLLBACK", ignored);
      result = ImportResult{};
      return false;
    }
    // A COMMIT that fails, for instance because the database is busy, can leave the transaction
    // open; without the ROLLBACK the next BEGIN would fail.
    if (!Exec("COMMIT", reason)) {
      Exec("ROLLBACK", ignored);
      result = ImportResult{};
      return false;
    }
    return true;
  }

  bool Periods(const PeriodFilter& filter, std::vector<PeriodView>& periods,
               std::string& reason) override {
    periods.clear();
    Statement& s = Prepared(periodsSql_.c_str(), reason);
    if (!reason.empty()) return false;
    if (filter.dosimeter) s.Bind(1, int64_t{*filter.dosimeter});
    if (filter.wearer) s.Bind(2, *filter.wearer);
    // Row id of each picked period to its position in `periods`. Positions stay right while the
    // vector grows, where pointers to its elements would not.
    std::map<int64_t, size_t> index;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
      PeriodView p;
      p.id = s.Int(0);
      p.dosimeter = static_cast<int>(s.Int(1));
      p.startTime = InstantOf(s, 2);
      p.saturatedAt = InstantOf(s, 3);
      p.firstRecord = InstantOf(s, 4);
      p.lastRecord = InstantOf(s, 5);
      index[p.id] = periods.size();
      periods.push_back(std::move(p));
    }
    s.Reset();
    if (!Done(rc, reason)) return false;
    Statement& o = Prepared(readOutsSql_.c_str(), reason);
    if (!reason.empty()) return false;
    while ((rc = o.Step()) == SQLITE_ROW) {
      const auto at = index.find(o.Int(0));
      // The read-outs statement takes no filter and yields those of all periods; the ones of
      // periods not picked are dropped here. A wearer filter thus picks whole periods, with the
      // read-outs of other wearers in them.
      if (at == index.end()) continue;
      ReadOutPoint r;
      r.id = o.Int(1);
      r.fileName = o.Text(2);
      r.readOutTime = InstantOf(o, 3).value_or(0);
      // A read-out without a point of its own counts from its read-out time, which itself falls
      // back to 0 on NULL.
      r.pointTime = InstantOf(o, 4).value_or(r.readOutTime);
      r.wearer = o.Text(5);
      r.records = static_cast<int>(o.Int(6));
      r.totalImpulses = static_cast<int32_t>(o.Int(7));
      r.totalUsv = o.Real(8);
      r.factorC = static_cast<int>(o.Int(9));
      r.nextRecord = InstantOf(o, 10);
      r.contentHash = o.Text(11);
      // The statement orders by records held, point and id within a period, so appending keeps
      // that order in each period's list.
      periods[at->second].readOuts.push_back(std::move(r));
    }
    o.Reset();
    return Done(rc, reason);
  }

  bool LastRecord(int64_t period, Instant at, std::optional<RecordTotal>& total,
                  std::string& reason) override {
    // No record at or before `at` is no failure: `total` stays empty and the method returns true.
    // Records with no time never match, since a comparison with NULL is not true. Of several at
    // the same time the highest number wins: with records 7 and 8 both at 1000 and `at` 1000,
    // record 8 is taken.
    total.reset();
    Statement& s = Prepared(R"(
SELECT number, time_utc, impulses, dose_usv FROM records
WHERE period = ?1 AND time_utc <= ?2 ORDER BY time_utc DESC, number DESC LIMIT 1)",
                            reason);
    if (!reason.empty()) return false;
    s.Bind(1, period).Bind(2, at);
    const int rc = s.Step();
    if (rc == SQLITE_ROW) {
      RecordTotal t;
      t.number = static_cast<int>(s.Int(0));
      t.time = InstantOf(s, 1).value_or(0);
      t.impulses = static_cast<int32_t>(s.Int(2));
      t.doseUsv = s.Real(3);
      total = t;
    }
    s.Reset();
    return Done(rc, reason);
  }

  bool ReadOuts(const std::function<bool(const NewReadOut&)>& each, std::string& reason) override {
    // Two statements run nested: the outer one yields the read-outs in the order of their import,
    // the inner one is bound anew for each of them.
    Statement& o = Prepared(copySql_.c_str(), reason);
    if (!reason.empty()) return false;
    Statement& records = Prepared(recordsSql_.c_str(), reason);
    if (!reason.empty()) return false;
    int rc;
    bool more = true;
    while (more && (rc = o.Step()) == SQLITE_ROW) {
      NewReadOut r;
      r.dosimeter = static_cast<int>(o.Int(0));
      r.startBytes = o.Blob(1);
      r.startTime = InstantOf(o, 2);
      r.fileName = o.Text(3);
      r.contentHash = o.Text(4);
      r.readOutTime = InstantOf(o, 5).value_or(0);
      r.readOutShown = o.Text(6);
      r.pointTime = InstantOf(o, 7).value_or(r.readOutTime);
      r.wearer = o.Text(8);
      r.source = o.Text(9);
      r.unitInFile = o.Text(10);
      r.doseShown = o.Text(11);
      r.calibration = o.Text(12);
      r.warnings = o.Text(13);
      r.totalImpulses = static_cast<int32_t>(o.Int(14));
      r.totalUsv = o.Real(15);
      r.keepsRecords = o.Int(16) != 0;
      r.storedRecords = static_cast<int>(o.Int(17));
      r.factorC = static_cast<int>(o.Int(18));
      r.saturatedAt = InstantOf(o, 19);
      // Records are stored once per period and shared by its read-outs, so the count of records in
      // the file cuts out what this one brought. With read-outs of 100 and then 150 records in one
      // period, the first gets back records 1 to 100 and the second 1 to 150.
      records.Bind(1, o.Int(20)).Bind(2, o.Int(21));
      int rr;
      while ((rr = records.Step()) == SQLITE_ROW) {
        StoredRecord d;
        d.number = static_cast<int>(records.Int(0));
        d.offsetSeconds = records.Int(1);
        d.time = InstantOf(records, 2);
        d.impulses = static_cast<int32_t>(records.Int(3));
        d.doseUsv = records.Real(4);
        d.specialSeconds = static_cast<int>(records.Int(5));
        r.records.push_back(d);
      }
      records.Reset();
      if (!Done(rr, reason)) {
        // The outer statement is still in the middle of its rows and would otherwise stay open
        // after the return.
        o.Reset();
        return false;
      }
      // The callback runs while the outer statement is open; it must not call ReadOuts on this
      // archive, which would use the same cached statement.
      more = each(r);
    }
    o.Reset();
    // A stop asked for by the callback counts as success.
    return !more || Done(rc, reason);
  }

  bool LoadIdentities(Identities& out, std::string& reason) override {
    return LoadSqliteIdentities(db_, out, reason);
  }
  bool AddPerson(const Person& p, std::string& reason) override {
    return AddSqlitePerson(db_, p, reason);
  }
  bool AddPersonName(const PersonName& n, std::string& reason) override {
    return AddSqlitePersonName(db_, n, reason);
  }
  bool AddCorrection(Correction& c, std::string& reason) override {
    return AddSqliteCorrection(db_, c, reason);
  }

 private:
  bool ImportInTransaction(const NewReadOut& r, ImportResult& result, std::string& reason) {
    // The check runs inside the transaction, under the write lock, so no other import can add the
    // same content between the check and the inserts. A known file returns true with nothing
    // written, and the transaction commits empty.
    bool known = false;
    if (!Known(r, known, reason)) return false;
    if (known) {
      result.known = true;
      return true;
    }
    int64_t periodId = 0;
    // The period goes first because the read-out and the records refer to its id; the chain stops
    // at the first step that fails.
    return InsertPeriod(r, periodId, reason) && InsertReadOut(r, periodId, reason) &&
           InsertRecords(r, periodId, result, reason);
  }

  // Whether a read-out of the same content is in the archive already.
  bool Known(const NewReadOut& r, bool& known, std::string& reason) {
    Statement& s = Prepared("SELECT id FROM readouts WHERE content_hash = ?1", reason);
    if (!reason.empty()) return false;
    s.Bind(1, r.contentHash);
    const int rc = s.Step();
    s.Reset();
    known = rc == SQLITE_ROW;
    // A row means known and no row means new; another code is an error, not an answer.
    return known || Done(rc, reason);
  }

  // The dosimeter and the read-out's measuring period; `periodId` its row.
  bool InsertPeriod(const NewReadOut& r, int64_t& periodId, std::string& reason) {
    // The dosimeter, with the user of its latest read-out.
    Statement& dosimeter = Prepared(R"(
INSERT INTO dosimeters (number, user, user_read_out) VALUES (?1, ?2, ?3)
ON CONFLICT (number) DO UPDATE SET user = excluded.user, user_read_out = excluded.user_read_out
WHERE excluded.user_read_out >= dosimeters.user_read_out)",
                                    reason);
    if (!reason.empty()) return false;
    // Files may arrive out of order. If the archive has a read-out at 2000, importing one from
    // 1500 leaves the user alone, while one at 2000 or later replaces it. An update the condition
    // skips is still a success.
    if (!Run(dosimeter.Bind(1, int64_t{r.dosimeter}).Bind(2, r.wearer).Bind(3, r.readOutTime),
             reason))
      return false;

    // The measuring period: the dosimeter and the start time its dose reset
    // stamped.
    Statement& period = Prepared(R"(
INSERT INTO periods (dosimeter, start_bytes, start_utc) VALUES (?1, ?2, ?3)
ON CONFLICT (dosimeter, start_bytes) DO UPDATE SET start_utc = excluded.start_utc
RETURNING id)",
                                 reason);
    if (!reason.empty()) return false;
    // The conflict clause updates rather than does nothing because RETURNING gives no row for a
    // skipped insert, and RunForId needs the id of a period already there.
    period.Bind(1, int64_t{r.dosimeter})
        .BindBlob(2, r.startBytes.data(), static_cast<int>(r.startBytes.size()))
        .BindOrNull(3, r.startTime);
    return RunForId(period, periodId, reason);
  }

  bool InsertReadOut(const NewReadOut& r, int64_t periodId, std::string& reason) {
    Statement& readout = Prepared(R"(
INSERT INTO readouts (period, file_name, content_hash, readout_time, user, source,
  unit_in_file, total_dose_shown, total_impulses, total_dose_usv, records_kept, stored_records,
  records_in_file, factor_c, calibration, warnings, readout_utc, point_utc, wearer, saturated_utc)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)
RETURNING id)",
                                  reason);
    if (!reason.empty()) return false;
    // The wearer is bound twice, to the columns user and wearer. Parameter 13 is the number of
    // records this file really brought, which ReadOuts later uses to cut them out again; parameter
    // 12 is the stored count the read-out carries.
    readout.Bind(1, periodId)
        .Bind(2, r.fileName)
        .Bind(3, r.contentHash)
        .Bind(4, r.readOutShown)
        .Bind(5, r.wearer)
        .Bind(6, r.source)
        .Bind(7, r.unitInFile)
        .Bind(8, r.doseShown)
        .Bind(9, int64_t{r.totalImpulses})
        .Bind(10, r.totalUsv)
        .Bind(11, int64_t{r.keepsRecords ? 1 : 0})
        .Bind(12, int64_t{r.storedRecords})
        .Bind(13, static_cast<int64_t>(r.records.size()))
        .Bind(14, int64_t{r.factorC})
        .Bind(15, r.calibration)
        .Bind(16, r.warnings)
        .Bind(17, r.readOutTime)
        .Bind(18, r.pointTime)
        .Bind(19, r.wearer)
        .BindOrNull(20, r.saturatedAt);
    int64_t readoutId = 0;
    return RunForId(readout, readoutId, reason);
  }

  // The records, each once: one already there from an overlapping read-out
  // must be the same.
  bool InsertRecords(const NewReadOut& r, int64_t periodId, ImportResult& result,
                     std::string& reason) {
    // Records go in by statements of kBatch rows (the rest one by one): far
    // fewer statement runs for a full memory of 4064.
    Statement& batch = Prepared(batchSql_.c_str(), reason);
    if (!reason.empty()) return false;
    Statement& single = Prepared(singleSql_.c_str(), reason);
    if (!reason.empty()) return false;
    Statement& archived = Prepared(R"(
SELECT offset_seconds, impulses, special_seconds FROM records WHERE period = ?1 AND number = ?2)",
                                   reason);
    if (!reason.empty()) return false;
    // `at` moves on by the rows just written. For 150 records that is two batches of 64 and then
    // 22 single rows, 24 runs in all; an empty list runs nothing.
    for (size_t at = 0; at < r.records.size();) {
      const int rows = r.records.size() - at >= kBatch ? kBatch : 1;
      Statement& insert = rows == kBatch ? batch : single;
      for (int k = 0; k < rows; ++k) {
        const StoredRecord& d = r.records[at + static_cast<size_t>(k)];
        // Each row takes seven parameters in a line: row 0 binds 1 to 7, row 2 binds 15 to 21.
        const int p = 7 * k;
        insert.Bind(p + 1, periodId)
            .Bind(p + 2, int64_t{d.number})
            .Bind(p + 3, d.offsetSeconds)
            .BindOrNull(p + 4, d.time)
            .Bind(p + 5, int64_t{d.impulses})
            .Bind(p + 6, d.doseUsv)
            .Bind(p + 7, int64_t{d.specialSeconds});
      }
      if (!Run(insert, reason)) return false;
      // Rows skipped by ON CONFLICT DO NOTHING are not counted here, so 60 changes in a batch of
      // 64 mean 4 records were there before. It must be read before another statement changes
      // rows.
      const int added = sqlite3_changes(db_);
      result.newRecords += added;
      result.knownRecords += rows - added;
      // Some were known from an earlier read-out of the period: each must be
      // the same record (the ones just added are).
      for (int k = 0; added < rows && k < rows; ++k) {
        const StoredRecord& d = r.records[at + static_cast<size_t>(k)];
        // The count does not tell which rows were skipped, so every row of the batch is looked up;
        // a batch of wholly new records skips this loop.
        archived.Bind(1, periodId).Bind(2, int64_t{d.number});
        const int rc = archived.Step();
        // Time and dose are not compared; for a known record the archive keeps the values stored
        // first.
        const bool same = rc == SQLITE_ROW && archived.Int(0) == d.offsetSeconds &&
                          archived.Int(1) == d.impulses && archived.Int(2) == d.specialSeconds;
        archived.Reset();
        if (!same) {
          reason = rc == SQLITE_ROW
                       ? "record " + std::to_string(d.number) + " (line " + std::to_string(d.line) +
                             ") differs from record " + std::to_string(d.number) +
                             " of the same measuring period in the archive"
                       : sqlite3_errmsg(db_);
          // Import then rolls back, so the rows already added from this file go as well.
          return false;
        }
      }
      at += static_cast<size_t>(rows);
    }
    return true;
  }

  // The write lock of the archive the path names: when an upgrade put a new
  // file in the place of the one this connection had open, that one is
  // opened and locked instead.
  bool Begin(std::string& reason) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      // IMMEDIATE takes the write lock at once instead of at the first write. Only with the lock
      // held does the test for a replaced file settle the matter, so it comes after, and a lock
      // won on the old file is given up.
      const bool begun = Exec("BEGIN IMMEDIATE", reason);
      if (!connection_->Replaced()) return begun;
      std::string ignored;
      if (begun) Exec("ROLLBACK", ignored);
      // The statements must go before their connection is closed below. Both maps are cleared
      // together: a flag left in prepared_ would make Prepared hand out a statement that was never
      // prepared.
      statements_.clear();
      prepared_.clear();
      auto reopened = OpenSqliteFile(path_, opening_, reason);
      if (!reopened) return false;
      connection_ = std::move(reopened);
      // The old handle died with the old connection, so db_ has to follow at once.
      db_ = connection_->Db();
      // The new file's schema may differ, and the import settings belong to a connection, not to
      // the file, so both are seen to again before the next BEGIN.
      if (!Ready(reason)) return false;
    }
    reason = "the archive was replaced again and again while it was opened";
    return false;
  }

  // A statement prepared once for the life of the archive.  On failure
  // `reason` is set (and must be empty before the call).
  Statement& Prepared(const char* sql, std::string& reason) {
    // Keyed by the SQL text. References into a std::map stay valid as others are added, so a
    // method can hold several statements at once; only the clearing in Begin ends them, which is
    // why an import prepares its statements after it.
    Statement& s = statements_[sql];
    if (!prepared_[sql]) {
      if (!s.Prepare(db_, sql)) {
        reason = sqlite3_errmsg(db_);
        // The statement returned here is not usable; callers tell by `reason`. Its flag stays
        // unset, so the next call tries again.
        return s;
      }
      prepared_[sql] = true;
    }
    return s;
  }

  bool Done(int rc, std::string& reason) {
    // SQLITE_ROW passes as well, for callers such as LastRecord that take one row and stop.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    reason = SqliteReason(db_);
    return false;
  }
  // Runs a statement to its end.
  bool Run(Statement& s, std::string& reason) {
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
    }
    const bool ok = Done(rc, reason);
    // Reset also after a failure, so that the cached statement can be bound and run again.
    s.Reset();
    return ok;
  }
  // Runs a statement that yields one id.
  bool RunForId(Statement& s, int64_t& id, std::string& reason) {
    // One step is enough: SQLite makes all the changes of an INSERT with RETURNING before it gives
    // the first row.
    const int rc = s.Step();
    const bool ok = rc == SQLITE_ROW;
    if (ok) id = s.Int(0);
    if (!ok) {
      // Ending without a row is no error to SQLite, so its message would not explain it.
      reason = rc == SQLITE_DONE ? "no row where one was due" : sqlite3_errmsg(db_);
    }
    s.Reset();
    return ok;
  }
  bool Exec(const std::string& sql, std::string& reason) { return SqliteExec(db_, sql, reason); }
  bool Single(const char* sql, int& value, std::string& reason) {
    return SqliteNumber(db_, sql, value, reason);
  }

  // Bare question marks are numbered from left to right, which the offsets in InsertRecords rely
  // on; the column order here must match its binds.
  static std::string InsertSql(int rows) {
    std::string sql =
        "INSERT INTO records (period, number, offset_seconds, time_utc, impulses, dose_usv, "
        "special_seconds) VALUES ";
    for (int i = 0; i < rows; ++i) sql += i ? ",(?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?)";
    return sql + " ON CONFLICT DO NOTHING";
  }
  // A batch binds 64 × 7 = 448 parameters, below the 999 that older SQLite versions allow by
  // default.
  static constexpr int kBatch = 64;

  // Declared before db_, which the constructor takes from it; members are initialised in the order
  // of their declaration.
  std::unique_ptr<SqliteConnection> connection_;
  sqlite3* db_;
  std::string path_;
  SqliteOpening opening_;
  const std::string batchSql_ = InsertSql(kBatch);
  const std::string periodsSql_ = PeriodsSql(kSqliteDialect);
  const std::string readOutsSql_ = PeriodReadOutsSql(kSqliteDialect);
  const std::string copySql_ = ReadOutsToCopySql(kSqliteDialect);
  const std::string recordsSql_ = RecordsOfReadOutSql(kSqliteDialect);
  const std::string singleSql_ = InsertSql(1);
  std::map<std::string, Statement> statements_;
  std::map<std::string, bool> prepared_;
};

}  // namespace

// Returns null with the reason when the file cannot be opened or has another schema. The path and
// the opening options, callbacks included, stay with the archive for Begin to reopen the file, so
// what the callbacks refer to must live as long as the archive.
std::unique_ptr<ArchiveBackend> OpenSqliteArchive(const std::string& path, ArchiveAccess access,
                                                  const std::function<void()>& onWait,
                                                  std::string& reason, bool networkAllowed,
                                                  const std::function<bool()>& keepWaiting) {
  SqliteOpening opening;
  opening.access = access == ArchiveAccess::Import ? SqliteAccess::Import : SqliteAccess::Query;
  opening.onWait = onWait;
  opening.keepWaiting = keepWaiting;
  opening.networkAllowed = networkAllowed;
  auto connection = OpenSqliteFile(path, opening, reason);
  if (!connection) return nullptr;
  auto archive = std::make_unique<SqliteArchive>(std::move(connection), path, opening);
  if (!archive->Ready(reason)) return nullptr;
  return archive;
}

}  // namespace dz::kex
