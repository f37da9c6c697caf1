// The register in one SQLite file, for one desk: the backend's entry of the
// registry, its opener and its check.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "export/register/backend_registry.h"

namespace dz::kex {

// Takes every target (a file name may be anything), shown as it is.
BackendEntry SqliteBackend();
// Opens the SQLite archive at `path` for `access`.  `onWait` is called once
// when a wait for another import's lock passes a second; the wait ends when
// `keepWaiting` (if given) says false.  Null with the
// reason when the file is missing (for a query), damaged, no archive of this
// program, of a newer schema, or cannot be opened, and when it lies on a
// network file system (unless `networkAllowed`); the file is then as it was.
std::unique_ptr<ArchiveBackend> OpenSqliteArchive(const std::string& path, ArchiveAccess access,
                                                  const std::function<void()>& onWait,
                                                  std::string& reason, bool networkAllowed = false,
                                                  const std::function<bool()>& keepWaiting = {});
// --check: reads every page of the archive at `path` (read-only); `report`
// says what was found, or why the archive cannot be opened.
ArchiveHealth CheckArchive(const std::string& path, std::string& report);

}  // namespace dz::kex
