/*
 * Checks the target's name in turn and then lets the archive's backend make the copy. A refusal
 * returns kExitUsage before anything is written, while a copy that fails returns kExitFailed.
 */
#include "export/cli/backup_run.h"

#include <cstdio>

#include "export/cli/export_run.h"
#include "export/cli/input_files.h"
#include "export/cli/output_target.h"
#include "export/readout/name_text.h"
#include "export/register/backend_registry.h"

namespace dz::kex {

int RunBackup(const Options& o, std::string& messages) {
  const std::string usage = "dozimetar-export: --backup " + o.backup + ": ";
  const BackendEntry& backend = BackendFor(o.archive);
  // A backend that cannot copy itself has no backup function and gives the reason in noBackup.
  if (!backend.backup) {
    messages += usage + std::string(backend.noBackup) + "\n";
    return kExitUsage;
  }
  if (SameArchive(o.archive, o.backup)) {
    messages += usage + "refused: it is the archive itself\n";
    return kExitUsage;
  }
  // A copy by the name of the archive's journal or log would be taken for
  // SQLite's own file: an interrupted import's, deleted by the next import.
  if (BackendFor(o.archive).isFile && !ArchiveFileAt(o.backup, o.archive).empty()) {
    messages += usage + "refused: it is a file of the archive's own (" +
                ArchiveFileAt(o.backup, o.archive) + ")\n";
    return kExitUsage;
  }
  // Only the last part of the path is tested, so a folder's name cannot cause a refusal.
  const std::string base = Utf8Name(FsPath(o.backup).filename());
  if (IsDataFileName(base)) {
    messages += usage + "refused: it has the name of a .KEX data file\n";
    return kExitUsage;
  }
  std::string report, notice, reason;
  if (!backend.backup(o.archive, o.backup, report, notice, reason)) {
    messages +=
        "dozimetar-export: " + o.archive + ": no backup made in " + o.backup + ": " + reason + "\n";
    return kExitFailed;
  }
  // The copy exists by now: a notice is passed on but leaves the exit code at kExitDone.
  if (!notice.empty()) messages += "dozimetar-export: " + o.archive + ": note: " + notice + "\n";
  std::printf("%s: %s\n", o.backup.c_str(), report.c_str());
  std::fflush(stdout);
  return kExitDone;
}

}  // namespace dz::kex
