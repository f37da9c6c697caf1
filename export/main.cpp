// dozimetar-export: the .KEX data files of read-outs to CSV, JSON and an
// SQLite archive.  Steps: the command line, then the one command it asks for.
#include <cstdio>
#include <string>
#include <vector>

#include "export/archive_run.h"
#include "export/export_run.h"
#include "export/options.h"
#include "platform/posix/posix_atomic_file.h"

int main(int argc, char** argv) {
  using namespace dz::kex;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "dozimetar-export: %s\nTry 'dozimetar-export --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(HelpText(), stdout);
    return kExitDone;
  }
  if (options.version) {
    std::printf("dozimetar-export %s\n", DOZIMETAR_VERSION);
    return kExitDone;
  }
  dz::PosixAtomicFileWriter files;
  std::string messages;
  const int code = options.archive.empty() ? RunExport(options, files, messages)
                                           : RunArchive(options, files, messages);
  std::fputs(messages.c_str(), stderr);
  return code;
}
