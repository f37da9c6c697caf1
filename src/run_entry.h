// The start-up both programs share, the Linux and the Windows one: the
// arguments that only print something, the settings, the serial ports, then
// the unattended commands or the main screen.  Each system's main hands in
// its own parts: the services it builds, and the factories of those that can
// only be built once the start-up knows what it runs (the console after the
// terminal is taken, the line after the settings and the trace are read).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "output/line_trace.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line_log.h"
#include "platform/port_service.h"
#include "platform/text_outputs.h"
#include "ports/serial_port_listing.h"
#include "settings/settings.h"

namespace dz {

struct PortArgument;

struct EntryParts {
  // --help: what the serial line is called on this system ("serial line",
  // "COM port"), and the environment it reads, lines ending in '\n'.
  const char* lineName;
  const char* environmentHelp;

  // Where the settings come from.
  EnvLookup env;
  bool hasDisplay;
  DeviceDefaults devices;

  // The machine's serial ports, and COM1 and COM2 chosen among them as
  // --port and the settings name them.
  PortDirectory& ports;
  std::function<ComMapping(Settings&, const PortArgument&, const PortListing&)> mapComPorts;

  // Takes the console for the run: the ways out that give it back, and raw
  // keys when the run reads any.
  std::function<void(bool readsKeys)> takeConsole;
  std::function<std::unique_ptr<Console>()> makeConsole;
  std::function<std::unique_ptr<Keyboard>()> makeKeyboard;
  Clock& clock;
  TextOutputs& outputs;
  // DOZIMETAR_TRACE's file; the line on COM1 and COM2 with its trace (may be null).
  std::function<std::unique_ptr<LineTrace>(const std::string& path, Console& console)> makeTrace;
  std::function<std::unique_ptr<PortService>(const Settings& settings, LineTrace* trace)> makePort;
  // The station's log, and whether the console is a terminal (progress is
  // shown in place) for the unattended commands.
  LineLog& log;
  std::function<bool()> consoleIsTerminal;
  // Ends the process at once, the console given back.
  void (*endProgram)(int code);
};

// Runs the program on `parts` with the command line `argc`/`argv`; returns
// the exit code of the arguments that end it at once (--help, --version,
// --ports, a wrong argument), else ends the process through endProgram.
int RunEntry(int argc, char** argv, const EntryParts& parts);

}  // namespace dz
