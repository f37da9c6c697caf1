// The archive's schema, step by step: each step takes an archive of the
// version before it to its own.  The steps run only on a new copy of an
// archive (sqlite_upgrade.h: beside it for an import, privately for a query),
// never on the archive itself, all of them in the copy's one transaction.
#pragma once
#include <sqlite3.h>

#include <string>

namespace dz::kex {

// One step: `sql` first, then `finish` (none when null) for what SQL alone
// cannot do; `from` is the version the copy had before its first step.  A
// step runs statements on `db` only: no transaction, ATTACH or VACUUM of its
// own.  False with the reason when it fails; the copy is then thrown away.
struct SqliteMigration {
  int version;
  const char* sql;
  bool (*finish)(sqlite3* db, int from, std::string& reason);
};

// Runs every step above `from`, in order, each followed by its version in
// PRAGMA user_version.  False with the reason when one fails.
bool MigrateSqliteSchema(sqlite3* db, int from, std::string& reason);

}  // namespace dz::kex
