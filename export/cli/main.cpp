// dozimetar-export: the .KEX data files of read-outs to CSV, JSON, charts and
// an SQLite archive.  Steps: the command line, then the one command it asks for.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "export/cli/archive_copy.h"
#include "export/cli/archive_run.h"
#include "export/cli/chart_run.h"
#include "export/cli/export_run.h"
#include "export/cli/input_files.h"
#include "export/cli/options.h"
#include "export/cli/output_target.h"
#include "export/cli/standard_stream.h"
#include "export/register/backend_registry.h"
#include "text/utf8.h"
#ifdef _WIN32
// windows.h first: shellapi.h builds on it.
#include <windows.h>
// The C runtime's binary mode and the wide command line.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/win32/win32_atomic_file.h"
#include "platform/win32/win32_text.h"
using FileWriter = dz::Win32AtomicFileWriter;
#else
#include <signal.h>

#include "platform/linux/posix_atomic_file.h"
#include "platform/linux/temp_file_registry.h"
using FileWriter = dz::PosixAtomicFileWriter;
#endif

namespace {

#ifndef _WIN32
// The temporary file of an -o save in progress, removed by a signal that ends
// the program in the middle of it: the only state outside main(), for the
// signal handler.
dz::TempFileRegistry g_tempFiles;

void OnTerminatingSignal(int sig) {
  g_tempFiles.UnlinkAll();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminatingSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
  // A reader of -o that goes away, and a file size limit, are write errors
  // reported for their file, not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}
#endif

// The arguments after the program name, as UTF-8 (on Windows from the wide
// command line, so that file names in any language arrive whole).
std::vector<std::string> Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(dz::Narrow(wide[i]));
  LocalFree(wide);
  // CSV and JSON keep their own line ends.
  _setmode(_fileno(stdout), _O_BINARY);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dz::kex;
  const std::vector<std::string> args = Arguments(argc, argv);
  // A password in a PostgreSQL connection is read; then it leaves the
  // process's arguments, which the other users of a Linux machine can read.
  std::string_view warning;
  for (const std::string& a : args)
    if (warning.empty()) warning = PasswordWarning(a);
  if (!warning.empty()) {
#ifndef _WIN32
    HideArchivePasswords(argc - 1, argv + 1);
#endif
    WriteStandard(stderr, "dozimetar-export: warning: " + std::string(warning) + "\n");
  }
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    WriteStandard(stderr, "dozimetar-export: " + dz::PrintableText(error) +
                              "\nTry 'dozimetar-export --help'.\n");
    return kExitUsage;
  }
  if (options.help) {
    WriteStandard(stdout, HelpText());
    return kExitDone;
  }
  if (options.version) {
    WriteStandard(stdout, "dozimetar-export " DOZIMETAR_VERSION "\n");
    return kExitDone;
  }
  if (!options.output.empty()) {
    const std::string clash =
        dz::kex::OutputClash(options.output, NamedFiles(options.files), options.archive);
    if (!clash.empty()) {
      WriteStandard(stderr, "dozimetar-export: -o " + dz::PrintableText(options.output) +
                                ": refused: it " + dz::PrintableText(clash) + "\n");
      return kExitUsage;
    }
  }
#ifdef _WIN32
  FileWriter files;
#else
  InstallSignalHandlers();
  FileWriter files(&g_tempFiles);
#endif
  std::string messages;
  int code = kExitDone;
  if (!options.chart.empty())
    code = RunChart(options, files, messages);
  else if (!options.copyFrom.empty())
    code = RunCopy(options, messages);
  else if (options.archive.empty())
    code = RunExport(options, files, messages);
  else
    code = RunArchive(options, files, messages);
  // Names of files reach the terminal: no control character in them may steer it.
  WriteStandard(stderr, dz::PrintableLines(messages));
  return code;
}
