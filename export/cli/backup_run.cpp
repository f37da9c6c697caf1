#include "export/cli/backup_run.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "export/cli/export_run.h"
#include "export/cli/input_files.h"
#include "export/readout/name_text.h"
#include "export/register/postgres/postgres_target.h"
#include "export/register/sqlite/sqlite_backup.h"

namespace dz::kex {

int RunBackup(const Options& o, std::string& messages) {
  const std::string usage = "dozimetar-export: --backup " + o.backup + ": ";
  if (IsPostgresTarget(o.archive)) {
    messages += usage +
                "--backup is for an SQLite archive; back a PostgreSQL register up with "
                "pg_dump -n dozimetar\n";
    return kExitUsage;
  }
  std::error_code ignored;
  if (o.backup == o.archive ||
      std::filesystem::equivalent(FsPath(o.archive), FsPath(o.backup), ignored)) {
    messages += usage + "refused: it is the archive itself\n";
    return kExitUsage;
  }
  const std::string base = Utf8Name(FsPath(o.backup).filename());
  if (IsDataFileName(base)) {
    messages += usage + "refused: it has the name of a .KEX data file\n";
    return kExitUsage;
  }
  std::string report, notice, reason;
  if (!BackupSqliteArchive(o.archive, o.backup, report, notice, reason)) {
    messages +=
        "dozimetar-export: " + o.archive + ": no backup made in " + o.backup + ": " + reason + "\n";
    return kExitFailed;
  }
  if (!notice.empty()) messages += "dozimetar-export: " + o.archive + ": note: " + notice + "\n";
  std::printf("%s: %s\n", o.backup.c_str(), report.c_str());
  std::fflush(stdout);
  return kExitDone;
}

}  // namespace dz::kex
