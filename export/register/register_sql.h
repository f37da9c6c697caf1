// The statements of the register that every SQL backend runs, written once.
// What differs between the databases is named in SqlDialect, and nowhere
// else: how a parameter is written and which function gives the larger of
// two values.
#pragma once
#include <string>

namespace dz::kex {

struct SqlDialect {
  // Parameter `n` (from 1) of SQL type `type`: "?1" for SQLite, "$1::integer"
  // for PostgreSQL (which needs the type where a parameter may be NULL).
  std::string (*param)(int n, const char* type);
  const char* greatest;  // the larger of two values: max() or greatest()
  // A period's start bytes as the backend reads them back: the blob, or its
  // hex (libpq's text results cannot carry the bytes).
  const char* startBytes;
};

extern const SqlDialect kSqliteDialect;
extern const SqlDialect kPostgresDialect;

// The periods a filter picks (parameter 1 the dosimeter, 2 the wearer, each
// NULL for any): id, dosimeter, start, first saturated point, first and last
// record time, by dosimeter and start.
std::string PeriodsSql(const SqlDialect& d);
// Every read-out as a query sees it: period, id, file name, read-out time,
// point, wearer, the records it counts (held), total impulses and dose,
// factor C, the time of the record after those it counts, content hash; by
// period and then in the order of their points.  A read-out counts the
// records its summary says were in memory, also when its file lost the last
// of them (a later read-out brings them).
std::string PeriodReadOutsSql(const SqlDialect& d);
// Every read-out as it was imported, in the order of their import, for a copy:
// dosimeter, start bytes, start, file name, content hash, read-out time, the
// time as shown, point, wearer, source, unit, dose as shown, calibration,
// warnings, total impulses and dose, records kept, stored records, factor C,
// saturated point, period, records in the file.
std::string ReadOutsToCopySql(const SqlDialect& d);
// The records 1 to parameter 2 of period parameter 1: number, offset, time,
// impulses, dose, special seconds, by number.
std::string RecordsOfReadOutSql(const SqlDialect& d);

}  // namespace dz::kex
