// dozimetar: reads out and sets up a personal electronic dosimeter on a serial
// line.  main() reads as its steps: settings, platform, start-up, main screen, end.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "program.h"
#include "shell/main_screen.h"
#include "unattended_entry.h"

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

void PrintHelp() {
  std::fputs(dz::HelpSwitchesText("serial line").c_str(), stdout);
  std::printf(
      "Environment: DOZIMETAR_COM1, DOZIMETAR_COM2 (serial devices), DOZIMETAR_LPT1,\n"
      "DOZIMETAR_LPT2 (printer device, file or |command), DOZIMETAR_RX_TIMEOUT_MS,\n"
      "DOZIMETAR_GRAPHICS (window|png|none), DOZIMETAR_SOUND (on|off),\n"
      "DOZIMETAR_TRACE (file for every serial byte), DOZIMETAR_WEB (maker's web address).\n"
      "Keys on the main screen: SPACE connect, TAB change COM port, ESC quit.\n");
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
  const dz::InfoRequest request = dz::FindInfoRequest(argc - 1, argv + 1);
  if (request == dz::InfoRequest::Help) {
    PrintHelp();
    return 0;
  }
  if (request == dz::InfoRequest::Version) {
    std::printf("dozimetar %s\n", DOZIMETAR_VERSION);
    return 0;
  }

  // Settings.
  std::string warnings;
  const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  dz::Settings settings =
      dz::ReadSettings([](const char* name) { return static_cast<const char*>(std::getenv(name)); },
                       hasDisplay, &warnings);
  const dz::PortArgument portArgument = dz::FindPortArgument(argc - 1, argv + 1);
  if (!portArgument.error.empty()) {
    std::fprintf(stderr, "dozimetar: %s (see dozimetar --help)\n", portArgument.error.c_str());
    return dz::kExitUsage;
  }
  const dz::PortSearch search = dz::ThisMachine();
  dz::SysfsPortDirectory portDirectory(search);
  const dz::PortListing listing = portDirectory.List();
  const dz::ComMapping com = MapComPorts(settings, portArgument, search, listing);
  if (request == dz::InfoRequest::Ports) {
    std::fputs(dz::PortListingText(listing, com).c_str(), stdout);
    return 0;
  }
  const dz::UnattendedRequest unattended = dz::FindUnattendedRequest(argc - 1, argv + 1);
  if (!unattended.error.empty()) {
    std::fprintf(stderr, "dozimetar: %s (see dozimetar --help)\n", unattended.error.c_str());
    return dz::kExitUsage;
  }
  dz::HidePasswordArguments(argc - 1, argv + 1);
  // A script's read-out reads no key: the terminal stays as it is, and
  // Ctrl-C ends it as any command.
  const bool readsKeys = unattended.mode != dz::UnattendedRequest::Mode::ReadOut;

  // Platform.
  InstallSignalHandlers();
  g_rawMode = readsKeys && dz::EnterRawMode(STDIN_FILENO, &g_savedMode);
  if (g_rawMode) ::tcgetattr(STDIN_FILENO, &g_programMode);
  std::atexit(RestoreTerminal);
  const bool colour = ::isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR");
  dz::AnsiConsole console(STDOUT_FILENO, colour);
  if (!warnings.empty()) console.Write(warnings);
  dz::TerminalKeyboard keyboard(STDIN_FILENO, [] { EndProgram(0); });
  dz::PosixClock clock;
  dz::PosixAtomicFileWriter files(&g_tempFiles);
  dz::PosixTextOutputs outputs(files);
  std::unique_ptr<dz::LineTrace> trace;
  if (!settings.traceFile.empty()) {
    trace = std::make_unique<dz::PosixLineTrace>(settings.traceFile, &console);
    if (!trace->ok()) {
      console.WriteLine(trace->OpenFailure());
      trace.reset();
    }
  }
  dz::SerialPortService port({settings.com1, settings.com2}, settings.rxTimeoutMs, trace.get());
  g_port = &port;
  const std::unique_ptr<dz::Tone> tone = dz::MakeTone(settings);
  if (unattended.mode != dz::UnattendedRequest::Mode::None) {
    dz::PosixLineLog log;
    EndProgram(dz::RunUnattended(
        unattended,
        {port, readsKeys ? &keyboard : nullptr, console, ::isatty(STDOUT_FILENO) == 1, clock, *tone,
         outputs, settings, log, &portDirectory, &EndProgram, argc - 1, argv + 1}));
  }
  const std::unique_ptr<dz::GraphicsLibrary> graphics =
      dz::MakeGraphicsLibrary(settings, console, outputs.Files());

  // Start-up, main screen loop, end.
  dz::Program program(dz::Services{port, console, keyboard, clock, *tone, outputs, graphics.get(),
                                   settings, &EndProgram, argc - 1, argv + 1, &portDirectory});
  const int code = dz::RunProgram(program);
  EndProgram(code);
}
