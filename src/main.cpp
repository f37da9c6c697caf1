// dozimetar: reads out and sets up a personal electronic dosimeter on a serial
// line.  main() lists Linux's parts (the terminal, its signals, the serial
// devices) and hands them to the start-up both systems share, RunEntry.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/ansi_console.h"
#include "platform/linux/posix_atomic_file.h"
#include "platform/linux/posix_clock.h"
#include "platform/linux/posix_line_log.h"
#include "platform/linux/posix_text_outputs.h"
#include "platform/linux/sdl_platform.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/serial_port_finder.h"
#include "platform/linux/terminal_keyboard.h"
#include "platform/linux/terminal_mode.h"
#include "ports/com_choice.h"
#include "run_entry.h"

namespace {

// The terminal mode found at start, for every way out (normal end, exit code
// 1, signals), the program's own raw mode, for the way back after Ctrl-Z, the
// saves in progress and the serial ports: the only state of the program
// outside Program, for the signal handlers.
termios g_savedMode;
termios g_programMode;
bool g_rawMode = false;
// The temporary files of the saves in progress, removed by a signal that
// ends the program in the middle of one.
dz::TempFileRegistry g_tempFiles;
// The serial ports, given back on every way out (another program could not
// open a pseudo-terminal left in exclusive mode).
dz::SerialPortService* g_port = nullptr;

void ReleasePorts() {
  if (g_port) g_port->ReleaseForExit();
}

void RestoreTerminal() {
  if (g_rawMode) dz::RestoreMode(STDIN_FILENO, g_savedMode);
}

void OnTerminatingSignal(int sig) {
  g_tempFiles.UnlinkAll();
  ReleasePorts();
  RestoreTerminal();
  static const char kReset[] = "\x1b[0m\r\n";
  if (::isatty(STDOUT_FILENO)) (void)!::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnStopSignal(int);

void InstallStopHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTSTP, &sa, nullptr);
}

// Ctrl-Z: the shell gets the terminal back in the mode it gave it, and the
// program takes its raw mode again when it is continued (fg); otherwise keys
// would come only after Enter, echoed by the terminal.
void OnStopSignal(int) {
  const int savedErrno = errno;
  RestoreTerminal();
  static const char kReset[] = "\x1b[0m\r\n";
  if (::isatty(STDOUT_FILENO)) (void)!::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);  // held back while this handler runs
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until SIGCONT
  InstallStopHandler();
  if (g_rawMode) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_programMode);
  errno = savedErrno;
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminatingSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
    ::sigaction(sig, &sa, nullptr);
  }
  InstallStopHandler();
  ::signal(SIGPIPE, SIG_IGN);  // a print command that quits early is a write error, not death
}

[[noreturn]] void EndProgram(int code) {
  ReleasePorts();
  std::fflush(stdout);
  RestoreTerminal();
  std::exit(code);
}

// The environment, in --help after the switches.
constexpr const char kEnvironmentHelp[] =
    "Environment: DOZIMETAR_COM1, DOZIMETAR_COM2 (serial devices), DOZIMETAR_LPT1,\n"
    "DOZIMETAR_LPT2 (printer device, file or |command), DOZIMETAR_RX_TIMEOUT_MS,\n"
    "DOZIMETAR_GRAPHICS (window|png|none), DOZIMETAR_SOUND (on|off),\n"
    "DOZIMETAR_TRACE (file for every serial byte), DOZIMETAR_WEB (maker's web address).\n";

const char* Env(const char* name) {
  return std::getenv(name);
}

// The terminal for the run: the ways out that give it back, and raw mode
// when the run reads keys.
void TakeTerminal(bool readsKeys) {
  InstallSignalHandlers();
  g_rawMode = readsKeys && dz::EnterRawMode(STDIN_FILENO, &g_savedMode);
  if (g_rawMode) ::tcgetattr(STDIN_FILENO, &g_programMode);
  std::atexit(RestoreTerminal);
}

// COM1 and COM2 as --port and the settings name them; when neither names
// COM1 and /dev/ttyS0 has no UART behind it (as on most machines today), the
// only USB serial adapter plugged in is COM1.
dz::ComMapping MapComPorts(dz::Settings& settings, const dz::PortArgument& portArgument,
                           const dz::PortSearch& search, const dz::PortListing& listing) {
  // An empty variable is no setting: the default is in use, as the settings read it.
  const auto named = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  dz::ComChoice choice;
  choice.portArgument = portArgument.name;
  choice.named = {named("DOZIMETAR_COM1"), named("DOZIMETAR_COM2")};
  choice.defaultIsPort = dz::HasUart(search, settings.com1);
  choice.defaultIsNoPort = settings.com1 + " has no UART";
  dz::ComMapping com = dz::ChooseComPorts(settings, choice, listing);
  for (int i = 0; i < 2; ++i) {
    com.devices[i] = dz::DeviceBehind(search, com.paths[i]);
    com.problems[i] = dz::PathProblem(search, com.paths[i]);
  }
  return com;
}

}  // namespace

int main(int argc, char** argv) {
  const dz::PortSearch search = dz::ThisMachine();
  dz::SysfsPortDirectory portDirectory(search);
  dz::PosixClock clock;
  dz::PosixAtomicFileWriter files(&g_tempFiles);
  dz::PosixTextOutputs outputs(files);
  dz::PosixLineLog log;
  const dz::EntryParts parts{
      "serial line",
      kEnvironmentHelp,
      Env,
      std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"),
      dz::kPosixDevices,
      portDirectory,
      [&search](dz::Settings& settings, const dz::PortArgument& argument,
                const dz::PortListing& listing) {
        return MapComPorts(settings, argument, search, listing);
      },
      TakeTerminal,
      [] {
        const bool colour = ::isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR");
        return std::make_unique<dz::AnsiConsole>(STDOUT_FILENO, colour);
      },
      [] { return std::make_unique<dz::TerminalKeyboard>(STDIN_FILENO, [] { EndProgram(0); }); },
      clock,
      outputs,
      [](const std::string& path, dz::Console& console) {
        return std::make_unique<dz::PosixLineTrace>(path, &console);
      },
      [](const dz::Settings& settings, dz::LineTrace* trace) {
        auto port = std::make_unique<dz::SerialPortService>(
            std::array<std::string, 2>{settings.com1, settings.com2}, settings.rxTimeoutMs, trace);
        g_port = port.get();
        return port;
      },
      log,
      [] { return ::isatty(STDOUT_FILENO) == 1; },
      &EndProgram};
  return dz::RunEntry(argc, argv, parts);
}
