#include "station/unattended_command.h"

#include <set>
#include <string_view>

#include "service/link_lines.h"
#include "shell/main_screen.h"
#include "station/filing.h"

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

namespace {

// --reset-when-full's PERCENT: a whole number from 1 to 100.
std::optional<int> Percent(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 100) return std::nullopt;
  return v;
}

// The option that takes a value: the value, or the error said.
bool TakeValue(int argCount, char** args, int& i, std::string& value, std::string& error) {
  const std::string_view name = args[i];
  if (i + 1 >= argCount || std::string_view(args[i + 1]).empty()) {
    error = std::string(name) + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

// One of the filing options at args[i] (taking its value); false when args[i]
// is none of them.
bool FilingOption(int argCount, char** args, int& i, UnattendedRequest& r, bool& levelsGiven) {
  const std::string_view arg = args[i];
  std::string v;
  if (arg == "--archive") {
    if (i + 1 >= argCount || std::string_view(args[i + 1]).empty()) {
      r.error = "--archive needs the archive's file name";
    } else {
      r.archive = args[++i];
    }
  } else if (arg == "--limit") {
    levelsGiven = true;
    if (!TakeValue(argCount, args, i, v, r.error)) return true;
    const std::optional<double> level = ParseLevelMsv(v);
    if (!level) r.error = "--limit takes a dose in mSv above 0: " + v;
    if (level) r.levels.limitMsv = *level;
  } else if (arg == "--investigate") {
    levelsGiven = true;
    if (!TakeValue(argCount, args, i, v, r.error)) return true;
    if (!ParseInvestigateLevels(v, r.levels))
      r.error =
          "--investigate takes a yearly dose in mSv above 0, and after a comma a monthly one: " + v;
  } else if (arg == "--allow-network-archive") {
    r.networkArchiveAllowed = true;
  } else if (arg == "--reset-when-full") {
    if (!TakeValue(argCount, args, i, v, r.error)) return true;
    r.resetPercent = Percent(v);
    if (!r.resetPercent) r.error = "--reset-when-full takes a percentage from 1 to 100: " + v;
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The words of the whole program that a read-out or a station leaves to it:
// the switches, --port (with its name, taken at start) and the requests that
// end the program before a read-out.
bool ProgramWord(int argCount, char** args, int& i) {
  const std::string_view arg = args[i];
  for (const char* word : {"/2", "/640", "/800", "/1280", "/?", "--help", "--version", "--ports"})
    if (arg == word) return true;
  if (arg != "--port") return false;
  if (i + 1 < argCount) ++i;
  return true;
}

// An argument that is no option of a read-out: named in the error, up to an
// '=' (what follows may be a password, as in --archive=postgresql://...).
std::string UnknownArgument(std::string_view arg) {
  if (!arg.starts_with("-")) return "unknown argument " + std::string(arg);
  const size_t equals = arg.find('=');
  return "unknown option " + std::string(arg.substr(0, equals)) +
         (equals == std::string_view::npos ? "" : "=...");
}

}  // namespace

UnattendedRequest FindUnattendedRequest(int argCount, char** args) {
  UnattendedRequest r;
  bool safe = false;
  bool levelsGiven = false;
  // A read-out that files nothing because a word was not read as meant must
  // not go unnoticed: in the unattended modes every word is known, once.
  std::string wrongUsage;
  std::set<std::string_view> given;
  for (int i = 0; i < argCount; ++i) {
    const std::string_view arg = args[i];
    const auto mode = arg == "--read-out"  ? UnattendedRequest::Mode::ReadOut
                      : arg == "--station" ? UnattendedRequest::Mode::Station
                                           : UnattendedRequest::Mode::None;
    if (mode != UnattendedRequest::Mode::None) {
      if (r.mode != UnattendedRequest::Mode::None && r.mode != mode) {
        r.error = "--read-out and --station cannot be given together";
      }
      r.mode = mode;
    } else if (arg == "--safe") {
      safe = true;
    } else if (!ProgramWord(argCount, args, i)) {
      const std::string before = r.error;
      if (!given.insert(arg).second && wrongUsage.empty())
        wrongUsage = std::string(arg) + " given twice";
      if (!FilingOption(argCount, args, i, r, levelsGiven) && wrongUsage.empty())
        wrongUsage = UnknownArgument(arg);
      if (!before.empty()) r.error = before;  // the first error is the one said
    }
  }
  if (r.mode == UnattendedRequest::Mode::None) return UnattendedRequest{};
  r.safe = safe;
  if (r.error.empty()) r.error = wrongUsage;
  if (!r.error.empty()) return r;
  // A station that resets must have filed the read-out first; levels are held
  // against the archive's figures.
  if (r.resetPercent && r.mode != UnattendedRequest::Mode::Station) {
    r.error = "--reset-when-full is an option of --station";
  } else if (r.resetPercent && r.archive.empty()) {
    r.error = "--reset-when-full needs --archive: a read-out is reset only once it is archived";
  } else if (levelsGiven && r.archive.empty()) {
    r.error = "--limit and --investigate go with --archive";
  }
  if (r.error.empty() && r.networkArchiveAllowed && r.archive.empty()) {
    r.error = "--allow-network-archive goes with --archive";
  }
  return r;
}

int RunReadOutCommand(Program& p, UnattendedLine& line, const UnattendedRequest& r,
                      const FilingSetup& filing) {
  OperatorLinkLines lines(p);  // the link's lines as the menus show them
  p.svc.linkEvents = &lines;
  StartLink(p, r);
  const ReadOutResult result = ReadOutInstrument(
      p, line, [&](ReadOutResult& saved) { FileReadOut(p, line, filing, saved); });
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  const bool alert = result.alert != LevelReached::None;
  if (alert || (result.archiveAsked && !result.archived)) {
    con.WriteErrorLine(ReadOutSummaryLine(result) + FilingTail(result));
    con.SetTextAttribute(kTextNormal);
  } else {
    con.WriteLine(ReadOutSummaryLine(result) + FilingTail(result));
  }
  if (alert) SoundOutcome(p, true, true);
  p.svc.linkEvents = nullptr;
  const int code = ExitCodeOf(result.outcome);
  if (code != 0) return code;
  if (result.archiveAsked && !result.archived) return kExitNotArchived;
  return alert ? kExitAlert : 0;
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
