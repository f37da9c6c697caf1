// What becomes of a saved read-out while the instrument is still connected:
// its import into the dose archive, the wearer's month and year held against
// the dose levels, and at the station the dose reset of a memory that is
// (nearly) full, made only once the import is on the disk.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "data/dose_levels.h"
#include "program.h"
#include "station/read_out.h"
#include "station/unattended_line.h"

namespace dz {

// What an import found, beside the read-out now in the archive.
struct ArchiveFiling {
  std::vector<std::string> warnings;  // about the file (a saturated counter, a full memory, ...)
  // The wearer's dose in the archive after the import: the month and the
  // year of the read-out.  Not known when the archive could not say.
  bool figuresKnown = false;
  double monthUsv = 0, yearUsv = 0;
  bool lowerBound = false;  // a saturated counter: the figures are at least this much
};

// The dose archive each read-out goes into (the exporter's, in the process).
class ReadOutArchive {
 public:
  virtual ~ReadOutArchive() = default;
  // Opens the archive before the first read-out, making an SQLite archive
  // that is missing, as an import would.  False with the reason when it
  // cannot be opened or made: the station then does not start.
  virtual bool Prepare(std::string& why) = 0;
  // Imports a saved data file from the bytes the read-out wrote (the file on
  // the disk is not read again).  True when the read-out is in the archive
  // and on its disk, with what the import found in `filed`; otherwise `why`
  // says why not, and the file stays as it was saved.
  virtual bool Import(const SavedDataFile& saved, std::string& why, ArchiveFiling& filed) = 0;
};

struct FilingSetup {
  ReadOutArchive* archive = nullptr;  // null: no archive, nothing is filed
  DoseLevels levels;
  // --reset-when-full: the dose is reset when the memory is at least this
  // full (percent of its records).  Only with an archive.
  std::optional<int> resetPercent;
};

// Files a read-out whose data file was saved: the import, the levels and the
// reset, each said in r (archived, alert, reset).  The line is armed again
// for every step that talks to the instrument.
void FileReadOut(Program& p, UnattendedLine& line, const FilingSetup& s, ReadOutResult& r);

// What follows the read-out's summary line: the import, the alert, the reset,
// two blanks before each.  Empty when nothing was filed.
std::string FilingTail(const ReadOutResult& r);

// The tones: a short high one for success, a low one for a failure, and one
// of its own for a dose that reaches a level.
void SoundOutcome(Program& p, bool success, bool alert);

}  // namespace dz
