#include "run_entry.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/tone_and_graphics.h"
#include "ports/com_choice.h"
#include "program.h"
#include "shell/main_screen.h"
#include "unattended_entry.h"

namespace dz {
namespace {

// What the command line asks for before anything of the machine is taken.
struct StartRequest {
  Settings settings;
  std::string warnings;  // about the settings, for the console
  UnattendedRequest unattended;
};

int UsageError(const std::string& error) {
  std::fprintf(stderr, "dozimetar: %s (see dozimetar --help)\n", error.c_str());
  return kExitUsage;
}

// The settings, the ports and the command; an exit code when the arguments
// end the program here (something printed, or a wrong argument).
std::optional<int> ReadStart(int argc, char** argv, const EntryParts& parts, StartRequest& start) {
  const InfoRequest request = FindInfoRequest(argc - 1, argv + 1);
  if (request == InfoRequest::Help) {
    std::fputs(HelpSwitchesText(parts.lineName).c_str(), stdout);
    std::fputs(parts.environmentHelp, stdout);
    std::fputs("Keys on the main screen: SPACE connect, TAB change COM port, ESC quit.\n", stdout);
    return 0;
  }
  if (request == InfoRequest::Version) {
    std::printf("dozimetar %s\n", DOZIMETAR_VERSION);
    return 0;
  }
  start.settings = ReadSettings(parts.env, parts.hasDisplay, &start.warnings, parts.devices);
  const PortArgument portArgument = FindPortArgument(argc - 1, argv + 1);
  if (!portArgument.error.empty()) return UsageError(portArgument.error);
  const PortListing listing = parts.ports.List();
  const ComMapping com = parts.mapComPorts(start.settings, portArgument, listing);
  if (request == InfoRequest::Ports) {
    std::fputs(PortListingText(listing, com).c_str(), stdout);
    return 0;
  }
  start.unattended = FindUnattendedRequest(argc - 1, argv + 1);
  if (!start.unattended.error.empty()) return UsageError(start.unattended.error);
  HidePasswordArguments(argc - 1, argv + 1);
  return std::nullopt;
}

// The machine taken, the unattended command or the main screen, the end.
[[noreturn]] void Run(int argc, char** argv, const EntryParts& parts, const StartRequest& start) {
  const Settings& settings = start.settings;
  const UnattendedRequest& unattended = start.unattended;
  // A script's read-out reads no key: the terminal stays as it is, and
  // Ctrl-C ends it as any command.
  const bool readsKeys = unattended.mode != UnattendedRequest::Mode::ReadOut;
  parts.takeConsole(readsKeys);
  const std::unique_ptr<Console> console = parts.makeConsole();
  if (!start.warnings.empty()) console->Write(start.warnings);
  const std::unique_ptr<Keyboard> keyboard = parts.makeKeyboard();
  std::unique_ptr<LineTrace> trace;
  if (!settings.traceFile.empty()) {
    trace = parts.makeTrace(settings.traceFile, *console);
    if (!trace->ok()) {
      console->WriteLine(trace->OpenFailure());
      trace.reset();
    }
  }
  const std::unique_ptr<PortService> port = parts.makePort(settings, trace.get());
  const std::unique_ptr<Tone> tone = MakeTone(settings);
  if (unattended.mode != UnattendedRequest::Mode::None) {
    parts.endProgram(RunUnattended(
        unattended, {*port, readsKeys ? keyboard.get() : nullptr, *console,
                     parts.consoleIsTerminal(), parts.clock, *tone, parts.outputs, settings,
                     parts.log, &parts.ports, parts.endProgram, argc - 1, argv + 1}));
  }
  const std::unique_ptr<GraphicsLibrary> graphics =
      MakeGraphicsLibrary(settings, *console, parts.outputs.Files());
  Program program(Services{*port, *console, *keyboard, parts.clock, *tone, parts.outputs,
                           graphics.get(), settings, parts.endProgram, argc - 1, argv + 1,
                           &parts.ports});
  parts.endProgram(RunProgram(program));
  std::abort();  // endProgram does not return
}

}  // namespace

int RunEntry(int argc, char** argv, const EntryParts& parts) {
  StartRequest start;
  if (const std::optional<int> code = ReadStart(argc, argv, parts, start)) return *code;
  Run(argc, argv, parts, start);
}

}  // namespace dz
