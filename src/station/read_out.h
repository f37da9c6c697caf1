// One read-out with no keys, as an operator makes it with SPACE, L, H and I:
// connect, configuration, summary, the whole event log, the data file and the
// dated report file, disconnect.  Nothing is reset or written to the
// instrument.  The operations are the menus' own, so the files are the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "program.h"
#include "station/unattended_line.h"

namespace dz {

enum class ReadOutOutcome {
  Saved,           // both files saved
  NoAnswer,        // no instrument answered (or the port could not be opened)
  TransferFailed,  // wrong sum, records lost, the instrument fell silent, ESC
  SaveFailed,      // a file could not be saved; an older one of its name stays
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
  bool escPressed = false;
};

// How long the line may be silent before a wait ends: after the connect
// probe, and within any other step.
constexpr int kAnswerSilenceMs = 1000;
constexpr int kTransferSilenceMs = 2000;

// The read-out on p's port; p's keyboard and port must be `line`.  The console
// gets the program's lines as the menus write them (with the operator's link
// lines installed as p's LinkEvents).
ReadOutResult ReadOutInstrument(Program& p, UnattendedLine& line);

// The exit code of `dozimetar --read-out`: 0, 3, 4 or 5.
int ExitCodeOf(ReadOutOutcome outcome);

// The one line that ends a read-out: dosimeter, user, records, total dose and
// files, or what went wrong.
std::string ReadOutSummaryLine(const ReadOutResult& r);

}  // namespace dz
