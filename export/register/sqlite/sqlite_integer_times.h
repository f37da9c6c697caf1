// The archive's instants as integer seconds since 1970-01-01T00:00:00Z, as
// the PostgreSQL register keeps them: the step of the schema that turns the
// UTC texts ("YYYY-MM-DDThh:mm:ssZ") of the schema before into numbers.
#pragma once
#include <sqlite3.h>

#include <string>

namespace dz::kex {

// Rewrites each instant column (the period's start, the read-out's time,
// point and saturation, the dosimeter's latest read-out, each record's time)
// as an INTEGER column of the same name, and makes the indexes on them anew.
// A text that is no instant fails the step with the row named: no time is
// dropped.  Runs statements on `db` only (the migration's transaction).
bool IntegerInstants(sqlite3* db, std::string& reason);

}  // namespace dz::kex
