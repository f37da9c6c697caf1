// dozimetar-sim: a simulated personal dosimeter on a pseudo-terminal, the
// peer of every end-to-end test, the demo's instrument and a training tool.
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "byte_log.h"
#include "model/line_faults.h"
#include "pty_device.h"
#include "serve_loop.h"
#include "sim_options.h"
#include "sim_setup.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "dozimetar-sim: %s\n", what.c_str());
  return 1;
}

// Stop signals and the child's end arrive on a descriptor, not in a handler.
int BlockSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&set, s);
  // Blocking must come before signalfd is read: an unblocked signal would take its default action,
  // which for SIGTERM ends the process without the final save.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

pid_t RunProgram(const std::vector<std::string>& command, const std::string& device,
                 const sigset_t& blocked) {
  const pid_t pid = fork();
  // The parent returns here with the child's pid, or -1 when fork failed; the lines below run in
  // the child alone.
  if (pid != 0) return pid;
  // The signal mask and ignored signals survive execvp, so both are undone here; otherwise the
  // program would start deaf to SIGTERM, and TakeSignal would wait for it in vain.
  sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
  signal(SIGPIPE, SIG_DFL);
  setenv("DOZIMETAR_COM1", device.c_str(), 1);
  std::vector<char*> argv;
  // The pointers refer to the strings in command, which stay alive until execvp replaces the
  // process.
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "dozimetar-sim: cannot run %s\n", argv[0]);
  // _exit skips the exit handlers and stdio buffers copied from the parent. 127 is the shell's
  // code for a command not found.
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dz::sim;

  SimOptions options;
  std::string error;
  if (!ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "dozimetar-sim: %s\nTry 'dozimetar-sim --help'.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(SimHelpText().c_str(), stdout);
    return 0;
  }

  sigset_t blocked;
  // From here on a stop signal stays pending until Serve reads it.
  const int signalFd = BlockSignals(blocked);

  std::optional<Instrument> instrument;
  std::string notes;
  if (!BringUpInstrument(options, instrument, notes, error)) return Fail(error);
  if (!notes.empty()) std::fprintf(stderr, "dozimetar-sim: %s", notes.c_str());
  // Saving at once shows a state path that cannot be written before any device exists.
  if (!options.statePath.empty() && !SaveInstrument(*instrument, options.statePath)) return 1;
  if (options.initOnly) return 0;

  PtyDevice device;
  if (!device.Open(error)) return Fail(error);
  if (!options.linkPath.empty() && !PointLink(options.linkPath, device.Path(), error)) {
    return Fail(error);
  }
  std::printf("%s\n", device.Path().c_str());
  std::fflush(stdout);

  ByteLog log;
  if (!options.logPath.empty() && !log.Open(options.logPath, error)) {
    if (!options.linkPath.empty()) RemoveLink(options.linkPath, device.Path());
    return Fail(error);
  }
  log.Note("device " + device.Path());

  ServeSettings serve;
  serve.lineRate = options.lineRate;
  serve.statePath = options.statePath;
  serve.linkPath = options.linkPath;
  serve.signalFd = signalFd;
  if (!options.command.empty()) {
    // The program gets the link when there is one, since the link follows the device to a new path
    // after a hang-up.
    serve.child = RunProgram(options.command,
                             options.linkPath.empty() ? device.Path() : options.linkPath, blocked);
    if (serve.child < 0) {
      if (!options.linkPath.empty()) RemoveLink(options.linkPath, device.Path());
      return Fail("cannot start " + options.command[0]);
    }
  }

  LineFaults faults(options.faults);
  const int code = Serve(*instrument, device, faults, log, serve);

  // Catches what has changed since the last save inside Serve, such as the running clock.
  if (!options.statePath.empty()) SaveInstrument(*instrument, options.statePath);
  if (!options.linkPath.empty()) RemoveLink(options.linkPath, device.Path());
  device.Close();
  return code;
}
