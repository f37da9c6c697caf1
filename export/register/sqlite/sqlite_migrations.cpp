#include "export/register/sqlite/sqlite_migrations.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "export/readout/local_time.h"
#include "export/readout/read_out.h"
#include "export/register/archive_backend.h"
#include "export/register/sqlite/sqlite_file.h"
#include "export/register/sqlite/sqlite_identities.h"
#include "export/register/sqlite/sqlite_integer_times.h"
#include "export/register/sqlite/sqlite_statement.h"

namespace dz::kex {
namespace {

// Schema 2 finished: the UTC instants of schema 1's rows, computed the way an
// import computes them (the start read in the local zone, each record the
// start plus its elapsed seconds), the wearer from each read-out's user name,
// the saturated points, then the naive local times dropped and the indexes
// the queries need.
constexpr const char* kVersion2Finish = R"(
UPDATE readouts SET wearer = user;
UPDATE readouts SET point_utc = max(readout_utc,
  coalesce((SELECT max(time_utc) FROM records r
            WHERE r.period = readouts.period AND r.number <= readouts.records_in_file),
           readout_utc));
UPDATE readouts SET saturated_utc = (
  SELECT min(t) FROM (
    SELECT min(r.time_utc) AS t FROM records r
      WHERE r.period = readouts.period AND r.number <= readouts.records_in_file
        AND r.impulses = 16777215
    UNION ALL SELECT readouts.point_utc WHERE readouts.total_impulses = 16777215));
ALTER TABLE records DROP COLUMN time;
ALTER TABLE readouts DROP COLUMN start_time;
ALTER TABLE periods DROP COLUMN start_time;
CREATE INDEX records_by_time ON records (period, time_utc, number);
CREATE INDEX readouts_by_period ON readouts (period, point_utc);
CREATE INDEX readouts_by_wearer ON readouts (wearer, period);
)";

bool Prepare(sqlite3* db, Statement& s, const char* sql, std::string& reason) {
  if (s.Prepare(db, sql)) return true;
  reason = sqlite3_errmsg(db);
  return false;
}

// Runs a statement to its end and resets it.
bool Run(sqlite3* db, Statement& s, std::string& reason) {
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
  }
  s.Reset();
  if (rc == SQLITE_DONE) return true;
  reason = SqliteReason(db);
  return false;
}

// The UTC instants of each period's start and of its records, from the start
// bytes read in the local zone, as an import computes them.
bool PeriodInstants(sqlite3* db, std::string& reason) {
  std::vector<std::pair<int64_t, std::string>> starts;
  Statement p, period, records;
  if (!Prepare(db, p, "SELECT id, start_bytes FROM periods", reason)) return false;
  int rc;
  while ((rc = p.Step()) == SQLITE_ROW) starts.emplace_back(p.Int(0), p.Blob(1));
  if (rc != SQLITE_DONE) {
    reason = SqliteReason(db);
    return false;
  }
  if (!Prepare(db, period, "UPDATE periods SET start_utc = ?2 WHERE id = ?1", reason) ||
      !Prepare(db, records, R"(
UPDATE records SET time_utc = strftime('%Y-%m-%dT%H:%M:%SZ', ?2 + offset_seconds, 'unixepoch')
WHERE period = ?1)",
               reason))
    return false;
  for (const auto& [id, bytes] : starts) {
    const std::optional<Instant> start = StartInstant(StartBytes(bytes));
    const std::string text = start ? IsoUtc(*start) : std::string();
    if (!Run(db, period.Bind(1, id).BindOrNull(2, text), reason)) return false;
    if (start && !Run(db, records.Bind(1, id).Bind(2, *start), reason)) return false;
  }
  return true;
}

// The read-out times the files show, read in the local zone.
bool ReadOutInstants(sqlite3* db, std::string& reason) {
  std::vector<std::pair<int64_t, std::string>> shown;
  Statement o, readout;
  if (!Prepare(db, o, "SELECT id, readout_time FROM readouts", reason)) return false;
  int rc;
  while ((rc = o.Step()) == SQLITE_ROW) shown.emplace_back(o.Int(0), o.Text(1));
  if (rc != SQLITE_DONE) {
    reason = SqliteReason(db);
    return false;
  }
  if (!Prepare(db, readout, "UPDATE readouts SET readout_utc = ?2 WHERE id = ?1", reason))
    return false;
  for (const auto& [id, text] : shown) {
    CivilTime t;
    if (!ParseIsoFields(text, t)) {
      reason = "read-out " + std::to_string(id) + " has no read-out time: " + text;
      return false;
    }
    const std::string utc = IsoUtc(LocalToInstant(SecondsFromCivil(t)));
    if (!Run(db, readout.Bind(1, id).Bind(2, utc), reason)) return false;
  }
  return true;
}

// Schema 2 finished: the UTC instants of schema 1's rows (nothing to do in a
// new archive), then kVersion2Finish.
bool FinishVersion2(sqlite3* db, int from, std::string& reason) {
  if (from >= 1 && (!PeriodInstants(db, reason) || !ReadOutInstants(db, reason))) return false;
  return SqliteExec(db, kVersion2Finish, reason);
}

// Schema 3 finished: the instants as integer seconds (as PostgreSQL keeps
// them), then the persons' step.
bool FinishVersion3(sqlite3* db, int from, std::string& reason) {
  return IntegerInstants(db, reason) && FinishSqliteIdentities(db, from, reason);
}

// Each step takes the schema from the version before it to its own; a new
// schema is a new row here, with kArchiveSchema raised to it.
constexpr SqliteMigration kMigrations[] = {
    {1, R"(
CREATE TABLE dosimeters (
  number INTEGER PRIMARY KEY,
  user TEXT NOT NULL,
  user_read_out TEXT NOT NULL
);
CREATE TABLE periods (
  id INTEGER PRIMARY KEY,
  dosimeter INTEGER NOT NULL REFERENCES dosimeters(number),
  start_bytes BLOB NOT NULL,
  start_time TEXT,
  UNIQUE (dosimeter, start_bytes)
);
CREATE TABLE readouts (
  id INTEGER PRIMARY KEY,
  period INTEGER NOT NULL REFERENCES periods(id),
  file_name TEXT NOT NULL,
  content_hash TEXT NOT NULL UNIQUE,
  readout_time TEXT NOT NULL,
  start_time TEXT,
  user TEXT NOT NULL,
  source TEXT NOT NULL,
  unit_in_file TEXT NOT NULL,
  total_dose_shown TEXT NOT NULL,
  total_impulses INTEGER NOT NULL,
  total_dose_usv REAL NOT NULL,
  records_kept INTEGER NOT NULL,
  stored_records INTEGER NOT NULL,
  records_in_file INTEGER NOT NULL,
  factor_c INTEGER NOT NULL,
  calibration TEXT NOT NULL,
  warnings TEXT NOT NULL,
  imported_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
-- Record `number` of a measuring period, as every read-out of the period
-- numbers it: the instrument appends records and only a dose reset (a new
-- period) empties its memory, so a read-out holds records 1 to
-- records_in_file of its period.
CREATE TABLE records (
  period INTEGER NOT NULL REFERENCES periods(id),
  number INTEGER NOT NULL,
  offset_seconds INTEGER NOT NULL,
  time TEXT,
  impulses INTEGER NOT NULL,
  dose_usv REAL NOT NULL,
  special_seconds INTEGER NOT NULL,
  PRIMARY KEY (period, number)
) WITHOUT ROWID;
-- Each record with the read-outs it came from.
CREATE VIEW record_sources AS
  SELECT r.period, r.number, o.id AS readout, o.file_name
  FROM records r JOIN readouts o ON o.period = r.period AND r.number <= o.records_in_file;
)",
     nullptr},
    {2, R"(
-- Instants in UTC ("YYYY-MM-DDThh:mm:ssZ"); the naive local times of
-- schema 1 are carried over by the migration and dropped.
ALTER TABLE periods ADD COLUMN start_utc TEXT;
-- readout_time stays as the file shows it (the PC's wall clock).
ALTER TABLE readouts ADD COLUMN readout_utc TEXT;
-- The read-out's own point (its time, not before its last record, and the
-- summary's total) closes the stretch worn by `wearer`.
ALTER TABLE readouts ADD COLUMN point_utc TEXT;
ALTER TABLE readouts ADD COLUMN wearer TEXT;
ALTER TABLE readouts ADD COLUMN saturated_utc TEXT;
ALTER TABLE records ADD COLUMN time_utc TEXT;
)",
     FinishVersion2},
    // Persons, their names and corrections, rows of their own beside the
    // read-outs; the wearer names in NFC.
    {3, kSqliteIdentitiesSchema, FinishVersion3},
};

static_assert(kMigrations[std::size(kMigrations) - 1].version == kArchiveSchema,
              "the last step is the schema this program writes");

}  // namespace

bool MigrateSqliteSchema(sqlite3* db, int from, std::string& reason) {
  for (const SqliteMigration& m : kMigrations) {
    if (m.version <= from) continue;
    if (!SqliteExec(db, m.sql, reason) || (m.finish && !m.finish(db, from, reason)) ||
        !SqliteExec(db, "PRAGMA user_version = " + std::to_string(m.version), reason)) {
      reason = "schema " + std::to_string(m.version) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace dz::kex
