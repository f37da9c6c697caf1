// The exporter's archive commands: import .KEX files, list the dosimeters or
// the wearers, and the dose of a time span.  Messages for standard error are appended to
// `messages`; what the command prints goes to standard output or -o FILE.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/cli/options.h"
#include "export/register/archive_backend.h"
#include "export/register/import.h"
#include "output/atomic_file.h"

namespace dz::kex {

// Imports each file (register/import.h): a file that cannot be read or
// imported is named in `messages` with its warnings; `report` (may be null)
// gets one line for each file imported.
ImportTotals ImportAndTell(const std::vector<std::string>& names, ArchiveBackend& archive,
                           std::string& messages, std::string* report);
// The import of --archive with files; the exit code.
int RunImport(const Options& o, ArchiveBackend& archive, std::string& messages);
// --list, --people and --period.  The exit code.
int RunQuery(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
             std::string& messages);
// Opens an SQLite archive or, for a PostgreSQL target, a register (created or
// migrated only with `init`).  Null with the reason, which never shows a
// password.  `onWait` says that an SQLite import waits for another's lock
// (by default a line on standard error).
// An SQLite archive on a network file system opens only with `networkAllowed`.
std::unique_ptr<ArchiveBackend> OpenArchiveTarget(const std::string& target, ArchiveAccess access,
                                                  bool init, std::string& reason,
                                                  const std::function<void()>& onWait = {},
                                                  bool networkAllowed = false);
// Opens the archive of --archive and runs what the options ask for.
int RunArchive(const Options& o, AtomicFileWriter& files, std::string& messages);

}  // namespace dz::kex
