/*
 * Fills the registry entry through which an SQLite archive is opened, checked and backed up,
 * passing each request on to the functions that do the work and keeping no state of its own.
 */
#include "export/register/sqlite/sqlite_backend.h"

#include "export/register/sqlite/sqlite_backup.h"
#include "export/register/sqlite/sqlite_check.h"

namespace dz::kex {

ArchiveHealth CheckArchive(const std::string& path, std::string& report) {
  bool opened = false;
  const bool whole = CheckSqliteArchive(path, opened, report);
  // `opened` counts only when the check fails: with it true the result is Damaged, with it false
  // Unopened.
  return whole ? ArchiveHealth::Whole : opened ? ArchiveHealth::Damaged : ArchiveHealth::Unopened;
}

BackendEntry SqliteBackend() {
  BackendEntry b;
  b.name = "SQLite";
  b.recognises = [](const std::string&) { return true; };
  b.open = [](const OpenRequest& r, std::string& reason) {
    return OpenSqliteArchive(r.target, r.access, r.onWait, reason, r.networkAllowed, r.keepWaiting);
  };
  b.shown = [](const std::string& target) { return target; };
  b.check = CheckArchive;
  b.backup = BackupSqliteArchive;
  b.isFile = true;
  return b;
}

}  // namespace dz::kex
