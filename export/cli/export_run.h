// The exporter's commands: read .KEX files and write them as CSV or JSON.
// Messages for the operator (warnings, errors) are appended to `messages`,
// one line each, for standard error.
#pragma once
#include <string>
#include <vector>

#include "export/formats/json_output.h"
#include "export/cli/options.h"
#include "export/readout/read_out.h"
#include "output/atomic_file.h"

namespace dz::kex {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Loaded {
  std::vector<ReadOut> readOuts;
  std::vector<FailedFile> failed;
};

// Reads the files; each warning and each file that cannot be read is named
// in `messages` with its line.  A file that fails is left out whole.
Loaded LoadFiles(const std::vector<std::string>& names, std::string& messages);
// "dozimetar-export: NAME:LINE: warning: TEXT" and the like, with a line end.
std::string Message(const std::string& name, const Diagnostic& d, const char* kind);
// CSV or JSON of the files to standard output or -o FILE (saved with
// `files`); the exit code.
int RunExport(const Options& o, AtomicFileWriter& files, std::string& messages);

}  // namespace dz::kex
