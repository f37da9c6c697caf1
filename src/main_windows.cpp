// dozimetar for Windows: reads out and sets up a personal electronic
// dosimeter on a COM port.  main() lists Windows' parts (the console, the
// COM ports, the UTF-8 arguments) and hands them to the start-up both
// systems share, RunEntry.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_keyboard.h"
#include "platform/win32/win32_line_log.h"
#include "platform/win32/win32_port_list.h"
#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_text_outputs.h"
#include "ports/com_choice.h"
#include "run_entry.h"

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

// The environment, in --help after the switches.
constexpr const char kEnvironmentHelp[] =
    "Environment: DOZIMETAR_COM1, DOZIMETAR_COM2 (COM ports, default COM1 and COM2),\n"
    "DOZIMETAR_LPT1, DOZIMETAR_LPT2 (printer: printer for the Windows default printer,\n"
    "printer:NAME, a device such as LPT1, a file, or |command; default: printer),\n"
    "DOZIMETAR_RX_TIMEOUT_MS, DOZIMETAR_GRAPHICS\n"
    "(window|png|none), DOZIMETAR_SOUND (on|off), DOZIMETAR_TRACE (file for every\n"
    "serial byte), DOZIMETAR_WEB (maker's web address).\n";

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

// The console for the run: its modes and colours kept for the ways out,
// and raw keys when the run reads any.
void TakeConsole(bool readsKeys) {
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
  dz::RegistryPortDirectory portDirectory;
  dz::Win32Clock clock;
  dz::Win32TextOutputs outputs;
  dz::Win32LineLog log;
  // A Windows desk has a display; the ports are Windows' own names.
  const dz::EntryParts parts{
      "COM port",
      kEnvironmentHelp,
      Env,
      true,
      dz::kWindowsDevices,
      portDirectory,
      MapComPorts,
      TakeConsole,
      [] { return std::make_unique<dz::Win32Console>(g_out, !Env("NO_COLOR")); },
      [] { return std::make_unique<dz::Win32Keyboard>(g_in, [] { EndProgram(0); }); },
      clock,
      outputs,
      [](const std::string& path, dz::Console& console) {
        return std::make_unique<dz::Win32LineTrace>(path, &console);
      },
      [](const dz::Settings& settings, dz::LineTrace* trace) {
        return std::make_unique<dz::Win32SerialPortService>(
            std::array<std::string, 2>{settings.com1, settings.com2}, settings.rxTimeoutMs, trace);
      },
      log,
      [] {
        DWORD mode = 0;
        return GetConsoleMode(g_out, &mode) != 0;
      },
      &EndProgram};
  return dz::RunEntry(static_cast<int>(argTexts.size()), args.data(), parts);
}
