// Bringing an archive of an earlier exporter up to date (page checksums, a
// rollback journal, this program's schema) without ever writing it: a new
// file is built beside it from its rows, migrated, made durable, checked
// whole and only then renamed into its place.  Until the rename the archive
// is as it was; a failure or a kill before it leaves just the new file's
// temporary name beside it.
#pragma once
#include <memory>
#include <string>

#include "export/register/sqlite/sqlite_file.h"

namespace dz::kex {

enum class UpgradeOutcome {
  Done,      // the path names the up-to-date archive now
  Replaced,  // another import upgraded it meanwhile: the path names its file
  Failed,    // the archive is as it was; the reason says why
};

// Upgrades the archive at `path`, which `old` has open read-write and whose
// marks are `layout`.  The archive's write lock is held from before the copy
// until after the rename, so that no import commits into the file being
// replaced; `old` is closed at the end.
UpgradeOutcome UpgradeSqliteArchive(const std::string& path, std::unique_ptr<SqliteConnection> old,
                                    const SqliteLayout& layout, std::string& reason);

}  // namespace dz::kex
