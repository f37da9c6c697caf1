// --backup of an SQLite archive: a consistent copy made with SQLite's online
// backup through the checksum VFS while imports go on (they wait for it),
// built beside its destination, checked whole as --check checks, and only
// then renamed into place.  An earlier backup is replaced; no other file is.
#pragma once
#include <string>

namespace dz::kex {

// Copies the archive at `path` into `file`.  True with what was done in
// `report` (and a note in `notice` when the archive was read through a
// recovered copy or its stale checksums were made anew); false with the
// reason, `file` then as it was.
bool BackupSqliteArchive(const std::string& path, const std::string& file, std::string& report,
                         std::string& notice, std::string& reason);

}  // namespace dz::kex
