// --backup FILE: a copy of the SQLite archive that restores (see
// sqlite_backup.h); a PostgreSQL register is backed up with pg_dump.
#pragma once
#include <string>

#include "export/cli/options.h"

namespace dz::kex {

// Makes the backup the options ask for; the exit code.  Messages for
// standard error are appended to `messages`.
int RunBackup(const Options& o, std::string& messages);

}  // namespace dz::kex
