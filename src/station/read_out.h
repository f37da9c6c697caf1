// One read-out with no keys, as an operator makes it with SPACE, L, H and I:
// connect, configuration, summary, the whole event log, the data file and the
// dated report file, disconnect.  Nothing is reset or written to the
// instrument.  The operations are the menus' own, so the files are the same.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/dose_levels.h"
#include "program.h"
#include "station/unattended_line.h"

namespace dz {

enum class ReadOutOutcome {
  Saved,           // both files saved
  NoAnswer,        // no instrument answered (or the port could not be opened)
  TransferFailed,  // wrong sum, records lost, the instrument fell silent, ESC
  SaveFailed,      // a file could not be saved; an older one of its name stays
};

// A data file as the read-out saved it: its name, its very bytes, and the
// instrument's factor C the doses in it were figured with.
struct SavedDataFile {
  std::string name;
  std::string bytes;
  uint8_t factorC = 0;
};

struct ReadOutResult {
  ReadOutOutcome outcome = ReadOutOutcome::NoAnswer;
  std::string why;          // what went wrong, in the program's words; empty when saved
  DateTime when;            // the PC clock at the read-out (the files' read-out time)
  bool identified = false;  // the configuration was read: number and user are known
  uint16_t dosimeter = 0;
  std::string user;  // as the screen shows it, trailing blanks cut
  int records = 0;
  std::string dose;                // "7.0 uSv", as the summary last showed it
  std::vector<std::string> files;  // the files saved, in the order written
  // Where a save moved an older file of the same name (another dosimeter's,
  // another measuring period's): "prijasnja datoteka ... sacuvana je kao ...".
  std::vector<std::string> keptOlder;
  bool escPressed = false;
  std::string memory;      // how full the event memory is; empty while there is room
  int32_t savedTotal = 0;  // the total dose in the saved data file, impulses
  SavedDataFile dataFile;  // when it was saved: what the archive files

  // What became of the read-out in the archive (FileReadOut).
  bool archiveAsked = false;
  bool archived = false;
  std::string archiveText;  // "arhivirano ...", "nije arhivirano: ..."
  LevelReached alert = LevelReached::None;
  std::string alertText;  // "ISTRAŽNA RAZINA: ..." or "GRANICA DOSEGNUTA: ..."
  std::string resetText;  // "resetirano", or why not
  bool resetFailed = false;
};

// What is done with a read-out whose data file was saved, while the
// instrument is still connected (the station files it and may reset it).
using AfterSave = std::function<void(ReadOutResult&)>;

// How long the line may be silent before a wait ends: after the connect
// probe, and within any other step.
constexpr int kAnswerSilenceMs = 1000;
constexpr int kTransferSilenceMs = 2000;

// The read-out on p's port; p's keyboard and port must be `line`.  The console
// gets the program's lines as the menus write them (with the operator's link
// lines installed as p's LinkEvents).  `afterSave`, when given, runs once the
// data file is saved, before the disconnect.
ReadOutResult ReadOutInstrument(Program& p, UnattendedLine& line, const AfterSave& afterSave = {});

// The exit code of `dozimetar --read-out --archive` when the read-out was
// saved and archived and the wearer's dose reached a level, and when the
// import failed.
constexpr int kExitAlert = 6;
constexpr int kExitNotArchived = 7;

// The exit code of `dozimetar --read-out`: 0, 3, 4 or 5.
int ExitCodeOf(ReadOutOutcome outcome);

// The one line that ends a read-out: dosimeter, user, records, total dose,
// how full the memory is, and files, or what went wrong.
std::string ReadOutSummaryLine(const ReadOutResult& r);

}  // namespace dz
