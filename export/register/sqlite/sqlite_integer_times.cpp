/*
 * Converts the archive's UTC texts to integer seconds, column by column: IntegerInstants drops the
 * indexes, has Rewrite replace each listed column, then makes the indexes again. A failure returns
 * at once and leaves the earlier changes in place, so the caller's transaction must undo them.
 */
#include "export/register/sqlite/sqlite_integer_times.h"

#include "export/register/sqlite/sqlite_file.h"

namespace dz::kex {
namespace {

struct InstantColumn {
  const char* table;
  const char* column;
  const char* declared;  // its new declaration
};

// `user_read_out` needs its default because SQLite adds a NOT NULL column only with a default that
// is not NULL.
constexpr InstantColumn kInstantColumns[] = {
    {"periods", "start_utc", "INTEGER"},
    {"readouts", "readout_utc", "INTEGER"},
    {"readouts", "point_utc", "INTEGER"},
    {"readouts", "saturated_utc", "INTEGER"},
    {"records", "time_utc", "INTEGER"},
    {"dosimeters", "user_read_out", "INTEGER NOT NULL DEFAULT 0"},
};

// The indexes on those columns, dropped before and made anew after.
constexpr const char* kDropIndexes = R"(
DROP INDEX IF EXISTS records_by_time;
DROP INDEX IF EXISTS readouts_by_period;
)";
constexpr const char* kMakeIndexes = R"(
CREATE INDEX records_by_time ON records (period, time_utc, number);
CREATE INDEX readouts_by_period ON readouts (period, point_utc);
)";

bool Rewrite(sqlite3* db, const InstantColumn& c, std::string& reason) {
  const std::string t = c.table, name = c.column, seconds = name + "_seconds";
  // strftime returns text, hence the CAST: '1970-01-02T00:00:00Z' gives '86400', stored as 86400.
  // A NULL instant is skipped.
  if (!SqliteExec(db, "ALTER TABLE " + t + " ADD COLUMN " + seconds + " " + c.declared, reason) ||
      !SqliteExec(db,
                  "UPDATE " + t + " SET " + seconds + " = CAST(strftime('%s', " + name +
                      ") AS INTEGER) WHERE " + name + " IS NOT NULL",
                  reason))
    return false;
  // A text strftime cannot read would become no time at all: refused.
  int unread = 0;
  const std::string check = "SELECT count(*) FROM " + t + " WHERE " + name +
                            " IS NOT NULL AND strftime('%s', " + name + ") IS NULL";
  if (!SqliteNumber(db, check.c_str(), unread, reason)) return false;
  if (unread > 0) {
    reason = std::to_string(unread) + " row(s) of " + t + " hold a " + name + " that is no instant";
    return false;
  }
  // The old column goes only after the check has passed; the new one then takes over its name.
  return SqliteExec(db, "ALTER TABLE " + t + " DROP COLUMN " + name, reason) &&
         SqliteExec(db, "ALTER TABLE " + t + " RENAME COLUMN " + seconds + " TO " + name, reason);
}

}  // namespace

bool IntegerInstants(sqlite3* db, std::string& reason) {
  // SQLite refuses to drop a column that an index uses, so the indexes go first.
  if (!SqliteExec(db, kDropIndexes, reason)) return false;
  for (const InstantColumn& c : kInstantColumns)
    if (!Rewrite(db, c, reason)) return false;
  return SqliteExec(db, kMakeIndexes, reason);
}

}  // namespace dz::kex
