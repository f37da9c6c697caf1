// dozimetar for Windows: reads out and sets up a personal electronic
// dosimeter on a COM port.  main() reads as its steps: settings, platform,
// start-up, main screen, end.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/tone_and_graphics.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_keyboard.h"
#include "platform/win32/win32_line_log.h"
#include "platform/win32/win32_port_list.h"
#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_text_outputs.h"
#include "ports/com_choice.h"
#include "program.h"
#include "shell/main_screen.h"
#include "unattended_entry.h"

namespace {

// The console modes and colours found at start, for every way out (normal
// end, exit code 1, Ctrl-C, Ctrl-Break, the window closed): the only state
// of the program outside Program.
HANDLE g_in = INVALID_HANDLE_VALUE;
HANDLE g_out = INVALID_HANDLE_VALUE;
DWORD g_savedInMode = 0;
bool g_inModeChanged = false;
WORD g_savedAttributes = 7;
bool g_attributesKnown = false;

void RestoreConsole() {
  if (g_inModeChanged) SetConsoleMode(g_in, g_savedInMode);
  if (g_attributesKnown) SetConsoleTextAttribute(g_out, g_savedAttributes);
}

// Ctrl-C and Ctrl-Break (where the console still sends them), the close
// button, log-off and shut-down: the console is given back as it was, then
// Windows ends the program its own way.
BOOL WINAPI OnConsoleEvent(DWORD) {
  RestoreConsole();
  return FALSE;
}

// Keys arrive one at a time, without echo, Ctrl-C as a key (3) as in the
// terminal's raw mode.
void EnterRawMode() {
  DWORD mode = 0;
  if (!GetConsoleMode(g_in, &mode)) return;
  g_savedInMode = mode;
  // Quick edit off as well: while the mouse holds a selection, Windows stops
  // the program's console output, and a download would stop reading the line
  // with it until the instrument's bytes overflow the port's buffer.
  const DWORD raw =
      (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                  ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE)) |
      ENABLE_EXTENDED_FLAGS;
  g_inModeChanged = SetConsoleMode(g_in, raw) != 0;
}

[[noreturn]] void EndProgram(int code) {
  std::fflush(stdout);
  RestoreConsole();
  std::exit(code);
}

void PrintHelp() {
  std::fputs(dz::HelpSwitchesText("COM port").c_str(), stdout);
  std::printf(
      "Environment: DOZIMETAR_COM1, DOZIMETAR_COM2 (COM ports, default COM1 and COM2),\n"
      "DOZIMETAR_LPT1, DOZIMETAR_LPT2 (printer: printer for the Windows default printer,\n"
      "printer:NAME, a device such as LPT1, a file, or |command; default: printer),\n"
      "DOZIMETAR_RX_TIMEOUT_MS, DOZIMETAR_GRAPHICS\n"
      "(window|png|none), DOZIMETAR_SOUND (on|off), DOZIMETAR_TRACE (file for every\n"
      "serial byte), DOZIMETAR_WEB (maker's web address).\n"
      "Keys on the main screen: SPACE connect, TAB change COM port, ESC quit.\n");
}

const char* Env(const char* name) {
  return std::getenv(name);
}

// An empty variable is no setting: the default is in use, as the settings read it.
bool Named(const char* name) {
  const char* v = Env(name);
  return v != nullptr && *v != '\0';
}

// COM1 and COM2 as --port and the settings name them; when neither names
// COM1 and Windows has no COM1 but a USB one, the only USB serial adapter
// plugged in is COM1, as on Linux.
dz::ComMapping MapComPorts(dz::Settings& settings, const dz::PortArgument& portArgument,
                           const dz::PortListing& listing) {
  dz::ComChoice choice;
  choice.portArgument = portArgument.name;
  choice.named = {Named("DOZIMETAR_COM1"), Named("DOZIMETAR_COM2")};
  choice.defaultIsPort = dz::ListsOtherThanUsb(listing, settings.com1);
  choice.defaultIsNoPort = "no other port is " + settings.com1;
  return dz::ChooseComPorts(settings, choice, listing);
}

// The arguments as UTF-8, from the wide command line: the C library's argv is
// in the ANSI code page, which has no š or đ for an archive's folder name.
// The strings live as long as the program.
std::vector<char*> Utf8Arguments(std::vector<std::string>& texts) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide && i < count; ++i) texts.push_back(dz::Narrow(wide[i]));
  LocalFree(wide);
  std::vector<char*> args;
  for (std::string& text : texts) args.push_back(text.data());
  args.push_back(nullptr);
  return args;
}

}  // namespace

int main(int, char**) {
  std::vector<std::string> argTexts;
  std::vector<char*> args = Utf8Arguments(argTexts);
  const int argc = static_cast<int>(argTexts.size());
  char** const argv = args.data();
  const dz::InfoRequest request = dz::FindInfoRequest(argc - 1, argv + 1);
  if (request == dz::InfoRequest::Help) {
    PrintHelp();
    return 0;
  }
  if (request == dz::InfoRequest::Version) {
    std::printf("dozimetar %s\n", DOZIMETAR_VERSION);
    return 0;
  }

  // Settings.  A Windows desk has a display; the ports are Windows' own names.
  std::string warnings;
  dz::Settings settings = dz::ReadSettings(Env, true, &warnings, dz::kWindowsDevices);
  const dz::PortArgument portArgument = dz::FindPortArgument(argc - 1, argv + 1);
  if (!portArgument.error.empty()) {
    std::fprintf(stderr, "dozimetar: %s (see dozimetar --help)\n", portArgument.error.c_str());
    return dz::kExitUsage;
  }
  dz::RegistryPortDirectory portDirectory;
  const dz::PortListing listing = portDirectory.List();
  const dz::ComMapping com = MapComPorts(settings, portArgument, listing);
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
  // A script's read-out reads no key: the console stays as it is.
  const bool readsKeys = unattended.mode != dz::UnattendedRequest::Mode::ReadOut;

  // Platform.
  g_in = GetStdHandle(STD_INPUT_HANDLE);
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(g_out, &info)) {
    g_savedAttributes = info.wAttributes;
    g_attributesKnown = true;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  if (readsKeys) EnterRawMode();
  std::atexit(RestoreConsole);
  dz::Win32Console console(g_out, !Env("NO_COLOR"));
  if (!warnings.empty()) console.Write(warnings);
  dz::Win32Keyboard keyboard(g_in, [] { EndProgram(0); });
  dz::Win32Clock clock;
  dz::Win32TextOutputs outputs;
  std::unique_ptr<dz::Win32LineTrace> trace;
  if (!settings.traceFile.empty()) {
    trace = std::make_unique<dz::Win32LineTrace>(settings.traceFile, &console);
    if (!trace->ok()) {
      console.WriteLine(trace->OpenFailure());
      trace.reset();
    }
  }
  dz::Win32SerialPortService port({settings.com1, settings.com2}, settings.rxTimeoutMs,
                                  trace.get());
  const std::unique_ptr<dz::Tone> tone = dz::MakeTone(settings);
  if (unattended.mode != dz::UnattendedRequest::Mode::None) {
    dz::Win32LineLog log;
    DWORD mode = 0;
    const bool terminal = GetConsoleMode(g_out, &mode) != 0;
    EndProgram(dz::RunUnattended(
        unattended, {port, readsKeys ? &keyboard : nullptr, console, terminal, clock, *tone,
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
