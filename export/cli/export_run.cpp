/*
 * Reads data files and writes their read-outs as JSON or as a table. LoadFiles sorts the names
 * into read-outs and failures, telling both through Message; RunExport adds the folders that
 * failed and writes whatever could be read.
 */
#include "export/cli/export_run.h"

#include "export/cli/input_files.h"
#include "export/cli/output_file.h"
#include "export/cli/table_output.h"
#include "export/formats/csv_output.h"
#include "export/readout/data_file_read.h"
#include "export/register/import.h"

namespace dz::kex {

std::string Message(const std::string& name, const Diagnostic& d, const char* kind) {
  return "dozimetar-export: " + FileRemark(name, d, kind) + "\n";
}

// A bad file does not stop the rest. If it cannot be read as a read-out, its error is told but not
// the warnings found before it.
Loaded LoadFiles(const std::vector<std::string>& names, std::string& messages) {
  Loaded loaded;
  loaded.readOuts.reserve(names.size());
  std::string bytes;
  for (const std::string& name : names) {
    std::string reason;
    Diagnostic error;
    ReadOut r;
    if (!ReadWholeFile(name, bytes, reason)) {
      error = {0, "cannot be read: " + reason};
    } else if (ReadReadOut(name, bytes, r, error)) {
      // Told before the move below, which may leave `r` without its warnings.
      for (const Diagnostic& w : r.warnings) messages += Message(name, w, "warning");
      loaded.readOuts.push_back(std::move(r));
      continue;
    }
    messages += Message(name, error, "error");
    loaded.failed.push_back({name, error});
  }
  return loaded;
}

int RunExport(const Options& o, AtomicFileWriter& files, std::string& messages) {
  std::vector<FailedFile> folders;
  const std::vector<std::string> names = ExpandInputs(o.files, folders);
  Loaded loaded = LoadFiles(names, messages);
  for (const FailedFile& f : folders) messages += Message(f.name, f.error, "error");
  // Joined so that the JSON document names the folders too and the exit code counts them.
  loaded.failed.insert(loaded.failed.end(), folders.begin(), folders.end());
  const bool written =
      o.json ? WriteOutputReported(files, o.output, JsonDocument(loaded.readOuts, loaded.failed),
                                   messages)
             : WriteTableReported(files, o, ReadOutsTable(loaded.readOuts), messages);
  if (!written) return kExitFailed;
  // Of three files with one unreadable, two are written and the code is still kExitFailed.
  return loaded.failed.empty() ? kExitDone : kExitFailed;
}

}  // namespace dz::kex
