/*
 * Turns the program's arguments into an UnattendedRequest and carries out the run it names. Both
 * runs prepare in the same order: the link's event lines are installed first, then the link state
 * starts afresh, and only then does the read-out or the station take over the port.
 */
#include "station/unattended_command.h"

#include <string_view>

#include "service/link_lines.h"
#include "shell/main_screen.h"

namespace dz {
namespace {

// The link as the program starts it, with the switches applied (/2); safe
// mode only when asked for.
void StartLink(Program& p, const UnattendedRequest& r) {
  // The reset must come first, since it wipes the whole link state, including what ApplySwitches
  // sets. The safe mode permission comes last, so the request has the final say on it.
  p.link = LinkState{};
  ApplySwitches(p);
  p.link.SafeModeAllowed = r.safe;
}

}  // namespace

UnattendedRequest FindUnattendedRequest(int argCount, char** args) {
  UnattendedRequest r;
  bool safe = false;
  std::string archive;
  bool archiveGiven = false;
  for (int i = 0; i < argCount; ++i) {
    const std::string_view arg = args[i];
    const auto mode = arg == "--read-out"  ? UnattendedRequest::Mode::ReadOut
                      : arg == "--station" ? UnattendedRequest::Mode::Station
                                           : UnattendedRequest::Mode::None;
    if (mode != UnattendedRequest::Mode::None) {
      // The same mode given twice is accepted; only two different ones conflict.
      if (r.mode != UnattendedRequest::Mode::None && r.mode != mode) {
        r.error = "--read-out and --station cannot be given together";
      }
      r.mode = mode;
    } else if (arg == "--safe") {
      safe = true;
    } else if (arg == "--archive") {
      if (i + 1 >= argCount || std::string_view(args[i + 1]).empty()) {
        r.error = "--archive needs the archive's file name";
      } else {
        archive = args[++i];
        archiveGiven = true;
      }
    }
  }
  // Without a mode the whole request is dropped, an error included, so a lone --archive does not
  // stop the operator's program.
  if (r.mode == UnattendedRequest::Mode::None) return UnattendedRequest{};
  r.safe = safe;
  r.archive = archive;
  if (r.error.empty() && archiveGiven && r.mode != UnattendedRequest::Mode::Station) {
    r.error = "--archive is an option of --station";
  }
  return r;
}

int RunReadOutCommand(Program& p, UnattendedLine& line, const UnattendedRequest& r) {
  OperatorLinkLines lines(p);  // the link's lines as the menus show them
  p.svc.linkEvents = &lines;
  StartLink(p, r);
  const ReadOutResult result = ReadOutInstrument(p, line);
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  con.WriteLine(ReadOutSummaryLine(result));
  // The event lines are a local object, so the pointer must be cleared before this function
  // returns.
  p.svc.linkEvents = nullptr;
  return ExitCodeOf(result.outcome);
}

int RunStationCommand(Program& p, UnattendedLine& line, PlainConsole& console,
                      const StationSetup& setup, const UnattendedRequest& r) {
  OperatorLinkLines lines(p);
  p.svc.linkEvents = &lines;
  StartLink(p, r);
  const int code = RunStation(p, line, console, setup);
  p.svc.linkEvents = nullptr;
  return code;
}

}  // namespace dz
