// Overlapping read-outs of one dosimeter may reach the register from several
// desks at the same moment.  Each file's transaction first takes an advisory
// lock of its dosimeter (pg_advisory_xact_lock, held to the commit), so the
// read-outs of one dosimeter go in one after the other: the second sees the
// records of the first and adds only the rest.  Read-outs of different
// dosimeters never wait for each other, and nothing has to be retried.
#include "export/register/postgres/postgres_archive.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "export/readout/local_time.h"
#include "export/register/postgres/postgres_connection.h"
#include "export/register/postgres/postgres_identities.h"
#include "export/register/postgres/postgres_schema.h"
#include "export/register/register_sql.h"

namespace dz::kex {
namespace {

// Seventeen significant digits are enough for any double to come back bit for bit: 0.1 goes out as
// 0.10000000000000001 and parses to the same value. The longest such text is far below 40
// characters.
std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Bytes as PostgreSQL's hex input for bytea: the two characters \x, then two digits a byte, high
// half first. The bytes 0A FF become \x0aff, and no bytes at all become a bare \x, which is an
// empty value and not NULL.
std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\\x";
  const auto* b = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

// Turns digit pairs back into bytes, in either case: "aF" gives 10 * 16 + 15 = 175. It skips no \x
// prefix and checks no digit, so the query has to return bare hex digits. An odd digit at the end
// is dropped.
std::string FromHex(const std::string& hex) {
  auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  return out;
}

// For columns where an empty text means "not there": the default PgParam is sent as NULL. Texts
// that may rightly be empty, such as the wearer, are passed without it.
PgParam OrNull(const std::string& v) {
  return v.empty() ? PgParam{} : PgParam{v};
}

// The empty string stands for a missing time, and the caller passes it through OrNull to make it
// NULL.
std::string UtcOrNull(const std::optional<Instant>& at) {
  return at ? IsoUtc(*at) : std::string();
}

// A record's time: seconds since 1970, or NULL.
std::optional<Instant> SecondsOf(const PgResult& r, int row, int column) {
  if (r.IsNull(row, column)) return std::nullopt;
  return r.Int(row, column);
}

// Text that does not parse as a UTC time is treated like NULL, so callers decide on the fallback
// in one place.
std::optional<Instant> InstantOf(const PgResult& r, int row, int column) {
  Instant at = 0;
  if (r.IsNull(row, column) || !ParseIsoUtc(r.Text(row, column), at)) return std::nullopt;
  return at;
}

// All work goes over the one connection in c_. Import writes in a transaction of its own and
// empties the LastRecord answers; the reading methods run plain queries and map columns by
// position, so their indexes must follow the order of the select lists in register_sql.h. Neither
// the connection nor the kept answers are guarded by a lock here, so an object is for one thread
// at a time.
class PostgresArchive final : public ArchiveBackend {
 public:
  explicit PostgresArchive(std::unique_ptr<PgConnection> c) : c_(std::move(c)) {}

  bool Import(const NewReadOut& r, ImportResult& result, std::string& reason) override {
    const std::string& hash = r.contentHash;
    result = ImportResult{};
    // Cleared before anything is tried, so no total from before this import can be served after
    // it, however the import ends.
    lastRecords_.clear();
    // A connection lost with an earlier file is tried again once for this one.
    if (c_->Lost() && !Reconnect(reason)) return false;
    if (!c_->Exec("BEGIN", reason)) return false;
    std::string ignored;
    if (!ImportInTransaction(r, result, reason)) {
      // A lost connection has no transaction left to roll back. The error of the ROLLBACK goes to
      // a string of its own, so that reason still tells why the import failed.
      if (!c_->Lost()) c_->Exec("ROLLBACK", ignored);
      // InsertRecords may have counted records before it failed; they are not in the archive, so
      // the counts go back to nothing.
      result = ImportResult{};
      return false;
    }
    if (!c_->Exec("COMMIT", reason)) {
      // A connection lost at the commit leaves open whether the server
      // committed: asked again, the register says.
      if (c_->Lost()) {
        // The error of this check is kept apart, because reason already holds that of the commit
        // and is only added to.
        std::string again;
        PgResult there;
        if (!Reconnect(again) ||
            !c_->Run("SELECT 1 FROM readouts WHERE content_hash = $1", {hash}, &there, again)) {
          reason += "; whether the server committed it before could not be checked (" + again +
                    "): import the file again, which adds nothing twice";
        } else if (there.Rows() == 1) {
          // The commit did reach the server, so result keeps the counts gathered in the
          // transaction and the file is reported as imported.
          return true;
        }
      }
      result = ImportResult{};
      return false;
    }
    return true;
  }

  bool Periods(const PeriodFilter& filter, std::vector<PeriodView>& periods,
               std::string& reason) override {
    periods.clear();
    PgResult rows, readouts;
    if (!c_->Run(periodsSql_.c_str(),
                 {filter.dosimeter ? PgParam{std::to_string(*filter.dosimeter)} : PgParam{},
                  filter.wearer ? PgParam{*filter.wearer} : PgParam{}},
                 &rows, reason) ||
        !c_->Run(readOutsSql_.c_str(), {}, &readouts, reason))
      return false;
    // Maps a period's id to its place in periods. A place stays right when the vector grows, where
    // a pointer to the element would not.
    std::map<int64_t, size_t> index;
    for (int i = 0; i < rows.Rows(); ++i) {
      PeriodView p;
      p.id = rows.Int(i, 0);
      p.dosimeter = static_cast<int>(rows.Int(i, 1));
      p.startTime = InstantOf(rows, i, 2);
      p.saturatedAt = InstantOf(rows, i, 3);
      p.firstRecord = SecondsOf(rows, i, 4);
      p.lastRecord = SecondsOf(rows, i, 5);
      index[p.id] = periods.size();
      periods.push_back(std::move(p));
    }
    for (int i = 0; i < readouts.Rows(); ++i) {
      const auto at = index.find(readouts.Int(i, 0));
      // The read-outs query takes no filter and returns those of every period, so the ones whose
      // period the filter left out are dropped here.
      if (at == index.end()) continue;
      ReadOutPoint r;
      r.id = readouts.Int(i, 1);
      r.fileName = readouts.Text(i, 2);
      r.readOutTime = InstantOf(readouts, i, 3).value_or(0);
      // A read-out without a point time of its own is placed at its read-out time.
      r.pointTime = InstantOf(readouts, i, 4).value_or(r.readOutTime);
      r.wearer = readouts.Text(i, 5);
      r.records = static_cast<int>(readouts.Int(i, 6));
      r.totalImpulses = static_cast<int32_t>(readouts.Int(i, 7));
      r.totalUsv = readouts.Real(i, 8);
      r.factorC = static_cast<int>(readouts.Int(i, 9));
      r.nextRecord = SecondsOf(readouts, i, 10);
      r.contentHash = readouts.Text(i, 11);
      periods[at->second].readOuts.push_back(std::move(r));
    }
    return true;
  }

  // A query asks this for every period at the same few instants; one
  // statement answers it for all periods at an instant (a round trip to the
  // server for each period would cost far more than the lookups), and the
  // answers are kept until the next import.
  bool LastRecord(int64_t period, Instant at, std::optional<RecordTotal>& total,
                  std::string& reason) override {
    total.reset();
    auto known = lastRecords_.find(at);
    if (known == lastRecords_.end()) {
      PgResult rows;
      if (!c_->Run(R"(
SELECT p.id, r.number, r.time_utc, r.impulses, r.dose_usv FROM periods p
CROSS JOIN LATERAL (SELECT number, time_utc, impulses, dose_usv FROM records
  WHERE period = p.id AND time_utc <= $1 ORDER BY time_utc DESC, number DESC LIMIT 1) r)",
                   {std::to_string(at)}, &rows, reason))
        return false;
      // The limit is on instants, not periods. When a 33rd instant is asked, all 32 kept maps go
      // at once, which costs a few repeated queries and needs no record of which was used last.
      if (lastRecords_.size() >= kKeptInstants) lastRecords_.clear();
      known = lastRecords_.emplace(at, std::map<int64_t, RecordTotal>()).first;
      for (int i = 0; i < rows.Rows(); ++i) {
        RecordTotal t;
        t.number = static_cast<int>(rows.Int(i, 1));
        t.time = rows.Int(i, 2);
        t.impulses = static_cast<int32_t>(rows.Int(i, 3));
        t.doseUsv = rows.Real(i, 4);
        known->second.emplace(rows.Int(i, 0), t);
      }
    }
    // The lateral join gives no row for a period without a record at or before the instant, and
    // records without a time never match. Such a period is missing from the map, and total stays
    // empty: that is an answer, not a failure.
    const auto found = known->second.find(period);
    if (found != known->second.end()) total = found->second;
    return true;
  }

  // Hands over each read-out whole, with its records, in the order of the query. The records are
  // fetched read-out by read-out, so only one read-out's records are held at a time, though the
  // rows of all read-outs are.
  bool ReadOuts(const std::function<bool(const NewReadOut&)>& each, std::string& reason) override {
    PgResult o;
    if (!c_->Run(copySql_.c_str(), {}, &o, reason)) return false;
    for (int i = 0; i < o.Rows(); ++i) {
      NewReadOut r;
      r.dosimeter = static_cast<int>(o.Int(i, 0));
      r.startBytes = FromHex(o.Text(i, 1));
      r.startTime = InstantOf(o, i, 2);
      r.fileName = o.Text(i, 3);
      r.contentHash = o.Text(i, 4);
      r.readOutTime = InstantOf(o, i, 5).value_or(0);
      r.readOutShown = o.Text(i, 6);
      r.pointTime = InstantOf(o, i, 7).value_or(r.readOutTime);
      r.wearer = o.Text(i, 8);
      r.source = o.Text(i, 9);
      r.unitInFile = o.Text(i, 10);
      r.doseShown = o.Text(i, 11);
      r.calibration = o.Text(i, 12);
      r.warnings = o.Text(i, 13);
      r.totalImpulses = static_cast<int32_t>(o.Int(i, 14));
      r.totalUsv = o.Real(i, 15);
      r.keepsRecords = o.Int(i, 16) != 0;
      r.storedRecords = static_cast<int>(o.Int(i, 17));
      r.factorC = static_cast<int>(o.Int(i, 18));
      r.saturatedAt = InstantOf(o, i, 19);
      PgResult rows;
      // Columns 20 and 21 of the outer row are the two parameters of the records query and are
      // passed on as text, unread.
      if (!c_->Run(recordsSql_.c_str(), {o.Text(i, 20), o.Text(i, 21)}, &rows, reason))
        return false;
      for (int k = 0; k < rows.Rows(); ++k) {
        StoredRecord d;
        d.number = static_cast<int>(rows.Int(k, 0));
        d.offsetSeconds = rows.Int(k, 1);
        d.time = SecondsOf(rows, k, 2);
        d.impulses = static_cast<int32_t>(rows.Int(k, 3));
        d.doseUsv = rows.Real(k, 4);
        d.specialSeconds = static_cast<int>(rows.Int(k, 5));
        r.records.push_back(d);
      }
      // A false from the callback means the caller wants no more. That ends the walk but is no
      // error, so the result is true and reason stays as it was.
      if (!each(r)) return true;
    }
    return true;
  }

  bool LoadIdentities(Identities& out, std::string& reason) override {
    return LoadPostgresIdentities(*c_, out, reason);
  }
  bool AddPerson(const Person& p, std::string& reason) override {
    return AddPostgresPerson(*c_, p, reason);
  }
  bool AddPersonName(const PersonName& n, std::string& reason) override {
    return AddPostgresPersonName(*c_, n, reason);
  }
  bool AddCorrection(Correction& c, std::string& reason) override {
    return AddPostgresCorrection(*c_, c, reason);
  }

 private:
  // Connects again and checks the register as at the start.
  bool Reconnect(std::string& reason) {
    // The false is passed for init whatever the first opening was given.
    return c_->Reconnect(reason) && OpenPostgresRegister(*c_, false, reason);
  }

  // Known comes first because it takes the lock; the inserts rely on no other import of this
  // dosimeter running beside them. The period is next, since the read-out and the records both
  // carry its id. Content already known returns true without a write, and the commit that follows
  // just releases the lock.
  bool ImportInTransaction(const NewReadOut& r, ImportResult& result, std::string& reason) {
    bool known = false;
    if (!Known(r, known, reason)) return false;
    if (known) {
      result.known = true;
      return true;
    }
    int64_t period = 0;
    return InsertPeriod(r, period, reason) && InsertReadOut(r, period, reason) &&
           InsertRecords(r, period, result, reason);
  }

  // Whether a read-out of the same content is in the register already, asked
  // under the lock of its dosimeter (held to the end of the transaction).
  bool Known(const NewReadOut& r, bool& known, std::string& reason) {
    if (!c_->Run("SELECT pg_advisory_xact_lock($1, $2)",
                 {std::to_string(kAdvisoryLockClass), std::to_string(r.dosimeter)}, nullptr,
                 reason))
      return false;
    PgResult rows;
    // A statement of its own, after the lock: under READ COMMITTED, PostgreSQL's default, it gets
    // a fresh snapshot once the wait is over and so sees what the import before it committed.
    // Joined to the lock in one statement, it could look at the state from before the wait.
    if (!c_->Run("SELECT id FROM readouts WHERE content_hash = $1", {r.contentHash}, &rows, reason))
      return false;
    known = rows.Rows() > 0;
    return true;
  }

  // The dosimeter and the read-out's measuring period; `period` its row.
  bool InsertPeriod(const NewReadOut& r, int64_t& period, std::string& reason) {
    const std::string number = std::to_string(r.dosimeter);
    const std::string start = UtcOrNull(r.startTime);
    const std::string startBytes = Hex(r.startBytes.data(), r.startBytes.size());
    // DO NOTHING returns no row when the period is already there, so the id is read by a separate
    // SELECT that serves the new and the existing period alike. An existing period keeps the
    // start_utc it was first given.
    PgResult periodRow;
    if (!c_->Run("INSERT INTO dosimeters (number) VALUES ($1) ON CONFLICT DO NOTHING", {number},
                 nullptr, reason) ||
        !c_->Run(R"(
INSERT INTO periods (dosimeter, start_bytes, start_utc) VALUES ($1, $2, $3)
ON CONFLICT DO NOTHING)",
                 {number, startBytes, OrNull(start)}, nullptr, reason) ||
        !c_->Run("SELECT id FROM periods WHERE dosimeter = $1 AND start_bytes = $2",
                 {number, startBytes}, &periodRow, reason))
      return false;
    // ON CONFLICT without a target passes over any unique conflict, so this makes sure that a
    // period with exactly these start bytes is there before anything is hung on it.
    if (periodRow.Rows() != 1) {
      reason = "the measuring period was not found after its insert";
      return false;
    }
    period = periodRow.Int(0, 0);
    return true;
  }

  // The parameters follow the column list by position, so a new column needs its place in both.
  // The wearer is sent twice, for "user" and for wearer. stored_records is the count the read-out
  // states, records_in_file the number of records that came with it.
  bool InsertReadOut(const NewReadOut& r, int64_t period, std::string& reason) {
    const std::string saturated = UtcOrNull(r.saturatedAt);
    const std::string periodId = std::to_string(period);
    const std::string& hash = r.contentHash;
    return c_->Run(
        R"(
INSERT INTO readouts (period, file_name, content_hash, readout_time, "user", source,
  unit_in_file, total_dose_shown, total_impulses, total_dose_usv, records_kept, stored_records,
  records_in_file, factor_c, calibration, warnings, readout_utc, point_utc, wearer, saturated_utc)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19,
  $20))",
        {periodId,
         r.fileName,
         hash,
         r.readOutShown,
         r.wearer,
         r.source,
         r.unitInFile,
         r.doseShown,
         std::to_string(r.totalImpulses),
         Real(r.totalUsv),
         std::to_string(r.keepsRecords ? 1 : 0),
         std::to_string(r.storedRecords),
         std::to_string(r.records.size()),
         std::to_string(r.factorC),
         r.calibration,
         r.warnings,
         IsoUtc(r.readOutTime),
         IsoUtc(r.pointTime),
         r.wearer,
         OrNull(saturated)},
        nullptr, reason);
  }

  // The records of the period not there yet, by COPY; one already there must
  // be the same.
  bool InsertRecords(const NewReadOut& r, int64_t period, ImportResult& result,
                     std::string& reason) {
    const std::string periodId = std::to_string(period);
    // The records of the period already there (from an earlier read-out):
    // each must be the same record in this one; only the rest go in.
    using Key = std::tuple<int64_t, int64_t, int64_t>;  // offset, impulses, special
    // Starts with what the archive holds and takes in each record of the file as it is met, so a
    // number repeated within the file is checked in the same way as one archived earlier.
    std::map<int, Key> archived;
    PgResult rows;
    if (!c_->Run(R"(
SELECT number, offset_seconds, impulses, special_seconds FROM records WHERE period = $1)",
                 {periodId}, &rows, reason))
      return false;
    for (int i = 0; i < rows.Rows(); ++i)
      archived[static_cast<int>(rows.Int(i, 0))] = {rows.Int(i, 1), rows.Int(i, 2), rows.Int(i, 3)};
    PgBinaryRows copy;
    for (const StoredRecord& d : r.records) {
      // Time and dose are not part of the comparison: a record that agrees in offset, impulses and
      // special seconds counts as the same, and the archived row keeps its time and dose.
      const Key key{d.offsetSeconds, d.impulses, d.specialSeconds};
      // emplace leaves an existing entry alone and tells so. With records 1 to 100 archived and a
      // file holding 1 to 120, the first 100 are compared and counted as known, and 101 to 120 go
      // into the copy.
      const auto [at, added] = archived.emplace(d.number, key);
      if (!added) {
        if (at->second != key) {
          reason = "record " + std::to_string(d.number) + " (line " + std::to_string(d.line) +
                   ") differs from record " + std::to_string(d.number) +
                   " of the same measuring period in the archive";
          // One differing record refuses the whole read-out: Import rolls back, and the period and
          // read-out rows inserted just before go with it.
          return false;
        }
        ++result.knownRecords;
        continue;
      }
      ++result.newRecords;
      // Binary COPY converts nothing: the seven fields must come in the order of the column list
      // below, each in the exact width of its column. A missing time still takes its field, as a
      // NULL.
      copy.Row(7);
      copy.Int8(period);
      copy.Int4(d.number);
      copy.Int8(d.offsetSeconds);
      if (d.time)
        copy.Int8(*d.time);
      else
        copy.Null();
      copy.Int4(d.impulses);
      copy.Float8(d.doseUsv);
      copy.Int4(d.specialSeconds);
    }
    // With no new record there is nothing to send, and the import succeeds without a COPY.
    return copy.Empty() ||
           c_->Copy(
               "COPY records (period, number, offset_seconds, time_utc, impulses, dose_usv, "
               "special_seconds) FROM STDIN (FORMAT binary)",
               copy.End(), reason);
  }

  std::unique_ptr<PgConnection> c_;
  // LastRecord's answers: for each instant asked, each period's last record.
  const std::string periodsSql_ = PeriodsSql(kPostgresDialect);
  const std::string readOutsSql_ = PeriodReadOutsSql(kPostgresDialect);
  const std::string copySql_ = ReadOutsToCopySql(kPostgresDialect);
  const std::string recordsSql_ = RecordsOfReadOutSql(kPostgresDialect);
  static constexpr size_t kKeptInstants = 32;
  // Keyed by instant, then by period id. An instant with an empty inner map is still an answer: no
  // period had a record by then.
  std::map<Instant, std::map<int64_t, RecordTotal>> lastRecords_;
};

}  // namespace

// On failure the connection goes away with its unique_ptr and reason says why; only a register
// that was opened and checked is wrapped in an archive.
std::unique_ptr<ArchiveBackend> OpenPostgresArchive(const std::string& target, bool init,
                                                    std::string& reason) {
  auto c = std::make_unique<PgConnection>();
  if (!c->Connect(target, reason) || !OpenPostgresRegister(*c, init, reason)) return nullptr;
  return std::make_unique<PostgresArchive>(std::move(c));
}

}  // namespace dz::kex
