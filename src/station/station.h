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
#include "station/plain_console.h"
#include "station/read_out.h"
#include "station/unattended_line.h"

namespace dz {

// The dose archive each read-out goes into (the exporter's, in the process).
class ReadOutArchive {
 public:
  virtual ~ReadOutArchive() = default;
  // Opens the archive before the first read-out, making an SQLite archive
  // that is missing, as an import would.  False with the reason when it
  // cannot be opened or made: the station then does not start.
  virtual bool Prepare(std::string& why) = 0;
  // Imports a saved data file.  True when the read-out is in the archive,
  // with the import's warnings about the file in `warnings`; otherwise `why`
  // says why not, and the file stays as it was saved.
  virtual bool Import(const std::string& dataFile, std::string& why,
                      std::vector<std::string>& warnings) = 0;
};

struct StationSetup {
  ReadOutArchive* archive = nullptr;  // null: no archive
  LineLog& log;
  std::string logName = "STANICA.LOG";
};

// How often the station asks whether an instrument is there, and how long a
// probe's answer may take.
constexpr int kStationTryEveryMs = 1000;
constexpr int kProbeSilenceMs = 300;

// The exit code of a station whose archive cannot be opened or made.
constexpr int kExitArchiveRefused = 6;

// Runs the station on p's port until ESC; the exit code (0, or
// kExitArchiveRefused before it starts).  p's port and
// keyboard must be `line`, its console `console`.
int RunStation(Program& p, UnattendedLine& line, PlainConsole& console, const StationSetup& s);

// The result line of one read-out, after the time of day (or the date and
// time, for the log): dosimeter, user, records, dose, files, and what became
// of the archive import (empty: none was asked).
std::string StationResultLine(const ReadOutResult& r, const std::string& archived, bool withDate);

}  // namespace dz
