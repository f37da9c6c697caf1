#include "export/cli/archive_copy.h"

#include <cstdio>

#include "export/cli/archive_run.h"
#include "export/cli/export_run.h"
#include "export/register/backend_registry.h"

namespace dz::kex {

int RunCopy(const Options& o, std::string& messages) {
  const std::string from = ShownArchive(o.copyFrom), to = ShownArchive(o.copyTo);
  if (SameArchive(o.copyFrom, o.copyTo)) {
    messages +=
        "dozimetar-export: --copy-archive: " + from + " and " + to + " are the same archive\n";
    return kExitUsage;
  }
  std::string reason;
  const auto source = OpenArchiveTarget(o.copyFrom, ArchiveAccess::Query, false, reason);
  if (!source) {
    messages += "dozimetar-export: " + from + ": refused: " + reason + "\n";
    return kExitFailed;
  }
  const auto target = OpenArchiveTarget(o.copyTo, ArchiveAccess::Import, o.init, reason);
  if (!target) {
    messages += "dozimetar-export: " + to + ": refused: " + reason + "\n";
    return kExitFailed;
  }
  // Each read-out one transaction of TO, as a file's import: one that fails
  // is named and the rest go on.
  int copied = 0, known = 0, failed = 0;
  long records = 0;
  const bool read = source->ReadOuts(
      [&](const NewReadOut& r) {
        ImportResult result;
        std::string why;
        if (!target->Import(r, result, why)) {
          messages += "dozimetar-export: " + to + ": " + r.fileName + " (dosimeter " +
                      std::to_string(r.dosimeter) +
                      ") not copied, the archive is as it was: " + why + "\n";
          ++failed;
          return true;
        }
        (result.known ? known : copied) += 1;
        records += result.newRecords;
        return true;
      },
      reason);
  if (!read) messages += "dozimetar-export: " + from + ": cannot be read: " + reason + "\n";
  std::printf("%s -> %s: %d read-outs copied (%ld records added), %d already there\n", from.c_str(),
              to.c_str(), copied, records, known);
  std::fflush(stdout);
  return read && failed == 0 ? kExitDone : kExitFailed;
}

}  // namespace dz::kex
