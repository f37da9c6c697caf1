/*
 * Builds the text of the SELECT statements the SQL backends share, taking from a SqlDialect the
 * pieces in which SQLite and PostgreSQL differ. Nothing is run here: a backend passes its dialect,
 * then binds parameters and reads columns by position. The order of the selected columns is
 * therefore a contract with that reading code, and both must change together.
 */
#include "export/register/register_sql.h"

namespace dz::kex {

const SqlDialect kSqliteDialect = {
    [](int n, const char*) { return "?" + std::to_string(n); },
    "max",
    "p.start_bytes",
};

const SqlDialect kPostgresDialect = {
    [](int n, const char* type) { return "$" + std::to_string(n) + "::" + type; },
    "greatest",
    "encode(p.start_bytes, 'hex')",
};

// Each parameter's text stands twice in the statement, for the NULL test and for the comparison;
// being numbered, it is bound once.
std::string PeriodsSql(const SqlDialect& d) {
  const std::string dosimeter = d.param(1, "integer"), wearer = d.param(2, "text");
  return R"(
SELECT p.id, p.dosimeter, p.start_utc,
  (SELECT min(saturated_utc) FROM readouts o WHERE o.period = p.id),
  (SELECT min(time_utc) FROM records r WHERE r.period = p.id),
  (SELECT max(time_utc) FROM records r WHERE r.period = p.id)
FROM periods p
WHERE ()" +
         dosimeter + " IS NULL OR p.dosimeter = " + dosimeter + R"()
  AND ()" +
         wearer + " IS NULL OR EXISTS (SELECT 1 FROM readouts o WHERE o.wearer = " + wearer +
         R"( AND o.period = p.id))
ORDER BY p.dosimeter, p.start_utc, p.id)";
}

// With records_kept set, 100 records in the file and 120 stored give held 120, so the next record
// looked up is number 121; without it held is 100 and the next is 101.
std::string PeriodReadOutsSql(const SqlDialect& d) {
  return R"(
SELECT period, id, file_name, readout_utc, point_utc, wearer, held, total_impulses,
  total_dose_usv, factor_c,
  (SELECT time_utc FROM records r WHERE r.period = o.period AND r.number = o.held + 1),
  content_hash
FROM (SELECT *, CASE WHEN records_kept <> 0 THEN )" +
         std::string(d.greatest) + R"((records_in_file, stored_records)
  ELSE records_in_file END AS held FROM readouts) o
ORDER BY period, held, point_utc, id)";
}

std::string ReadOutsToCopySql(const SqlDialect& d) {
  return "\nSELECT p.dosimeter, " + std::string(d.startBytes) + R"(, p.start_utc, o.file_name,
  o.content_hash, o.readout_utc, o.readout_time, o.point_utc, o.wearer, o.source, o.unit_in_file,
  o.total_dose_shown, o.calibration, o.warnings, o.total_impulses, o.total_dose_usv,
  o.records_kept, o.stored_records, o.factor_c, o.saturated_utc, o.period, o.records_in_file
FROM readouts o JOIN periods p ON o.period = p.id ORDER BY o.id)";
}

std::string RecordsOfReadOutSql(const SqlDialect& d) {
  return R"(
SELECT number, offset_seconds, time_utc, impulses, dose_usv, special_seconds FROM records
WHERE period = )" +
         d.param(1, "bigint") + " AND number <= " + d.param(2, "integer") + " ORDER BY number";
}

}  // namespace dz::kex
