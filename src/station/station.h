// The read-out station: one dosimeter after another until ESC.  It waits for
// an instrument to answer, reads it out and saves its files as --read-out
// does, imports them into the dose archive when asked, sounds the outcome,
// shows one result line and logs it, then waits until that instrument is
// taken out before it takes the next.
#pragma once
#include <string>
#include <vector>

#include "platform/line_log.h"
#include "program.h"
#include "station/filing.h"
#include "station/plain_console.h"
#include "station/read_out.h"
#include "station/unattended_line.h"

namespace dz {

struct StationSetup {
  FilingSetup filing;  // the archive (none: nothing is filed), the levels, the reset
  LineLog& log;
  std::string logName = "STANICA.LOG";
};

// How often the station asks whether an instrument is there, and how long a
// probe's answer may take.
constexpr int kStationTryEveryMs = 1000;
constexpr int kProbeSilenceMs = 300;

// The exit code of a station whose archive cannot be opened or made.
constexpr int kExitArchiveRefused = 8;

// Runs the station on p's port until ESC; the exit code (0, or
// kExitArchiveRefused before it starts).  p's port and
// keyboard must be `line`, its console `console`.
int RunStation(Program& p, UnattendedLine& line, PlainConsole& console, const StationSetup& s);

// The result line of one read-out, after the time of day (or the date and
// time, for the log): dosimeter, user, records, dose, files, and what became
// of it in the archive (the import, an alert, the reset).
std::string StationResultLine(const ReadOutResult& r, bool withDate);

}  // namespace dz
