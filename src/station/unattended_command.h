// The program's runs without keys: `--read-out` (one read-out, for scripts)
// and `--station` (one dosimeter after another), their command line and
// their start.
#pragma once
#include <optional>
#include <string>

#include "data/dose_levels.h"
#include "program.h"
#include "station/plain_console.h"
#include "station/station.h"
#include "station/unattended_line.h"

namespace dz {

struct UnattendedRequest {
  enum class Mode { None, ReadOut, Station };
  Mode mode = Mode::None;
  bool safe = false;                // --safe: safe mode where the instrument offers it
  std::string archive;              // --archive FILE: each read-out is imported into it
  bool networkArchiveAllowed = false;  // --allow-network-archive: an SQLite archive on a share
  DoseLevels levels;                // --limit MSV, --investigate MSV[,MONTH]
  std::optional<int> resetPercent;  // --reset-when-full PERCENT (the station only)
  std::string error;                // the command line makes no sense: what is wrong
};

// --read-out, --station, --safe, --archive FILE, --allow-network-archive,
// --limit, --investigate and --reset-when-full among the arguments; the switches (/2) are the program's
// own and are read at the start.  Mode None leaves the arguments to the
// operator's program.
UnattendedRequest FindUnattendedRequest(int argCount, char** args);

// The exit code of a command line that makes no sense.
constexpr int kExitUsage = 2;

// One read-out: its lines and the summary line on the console, filed as
// `filing` says; the exit code (0 saved, 3 no instrument, 4 transfer failed,
// 5 a file not saved, 6 saved and archived with a dose at a level, 7 saved
// but not archived).
int RunReadOutCommand(Program& p, UnattendedLine& line, const UnattendedRequest& r,
                      const FilingSetup& filing);
// The station until ESC; the exit code.
int RunStationCommand(Program& p, UnattendedLine& line, PlainConsole& console,
                      const StationSetup& setup, const UnattendedRequest& r);

}  // namespace dz
