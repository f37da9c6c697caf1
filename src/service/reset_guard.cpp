#include "service/reset_guard.h"

#include "input/key_reader.h"
#include "link/commands.h"
#include "link/port_access.h"
#include "reports/report_texts.h"
#include "service/service_texts.h"

namespace dz {
namespace {

enum class Records { None, Some, NotRead };

// What is asked when the records were not downloaded, or were downloaded and
// not saved, and what is said when the answer was not D.
struct Questions {
  const char* notDownloaded;
  const char* notSaved;
  const char* notMade;
};

constexpr Questions kReset = {
    service_texts::kResetNotDownloaded,
    service_texts::kResetNotSaved,
    service_texts::kResetNotMade,
};
// Records not downloaded are not saved either: one question for both.
constexpr Questions kRename = {
    service_texts::kRenameNotSaved,
    service_texts::kRenameNotSaved,
    service_texts::kNameKept,
};

// What the instrument holds.  The pointer stored in the checked image needs
// no command; only when it shows an empty memory is the live pointer asked
// for, which is ahead of the stored one when records came since it was saved.
// A live pointer with high byte 0 is no valid pointer, so it counts as records.
Records RecordsHeld(Program& p) {
  if (StoredRecordCount(p.data.Image) > 0) return Records::Some;
  const AbortScope scope(p);
  const uint8_t high = GetRamByte(p, ram::kEventPointer);
  const uint8_t low = GetRamByte(p, ram::kEventPointer + 1);
  if (scope.Aborted()) return Records::NotRead;
  return high == 0 || RecordCountFromPointer(high, low) > 0 ? Records::Some : Records::None;
}

bool MayGoOn(Program& p, const Questions& words) {
  Console& con = p.console();
  const char* question = words.notDownloaded;
  if (p.data.LogDownloaded) {
    // Downloaded records live only in the program's memory until H has put
    // them in a data file: a reset now, and ESC after it, would lose them.
    if (p.data.LogSaved || p.data.EventCount == 0) return true;
    question = words.notSaved;
  } else {
    switch (RecordsHeld(p)) {
      case Records::None:
        return true;
      case Records::NotRead:
        // The key that ended the wait stays for the menu, as after every wait.
        con.WriteErrorLine(report_texts::kTransferAborted);
        con.WriteLine(words.notMade);
        return false;
      case Records::Some:
        break;
    }
  }
  // Only a key pressed after the question answers it: one typed ahead (D is
  // the diagram key of the read-out menu) must not destroy the records.
  while (p.svc.keyboard.KeyWaiting()) p.svc.keyboard.WaitKey();
  con.SetTextAttribute(kTextHighlight);
  con.Write(question);
  const Key answer = ReadKey(p);
  const bool yes = answer.Is('D');
  EchoKey(p, answer);
  if (!yes) con.WriteLine(words.notMade);
  return yes;
}

}  // namespace

bool MayResetRecords(Program& p) {
  return MayGoOn(p, kReset);
}

bool MayRenameWearer(Program& p) {
  return MayGoOn(p, kRename);
}

}  // namespace dz
