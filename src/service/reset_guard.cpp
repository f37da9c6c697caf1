#include "service/reset_guard.h"

#include "input/key_reader.h"
#include "link/commands.h"
#include "link/port_access.h"

namespace dz {
namespace {

enum class Records { None, Some, NotRead };

constexpr const char* kNotDownloaded = "  Zapisi nisu preneseni - ipak resetirati? (D-da) ";
constexpr const char* kNotSaved = "  Zapisi nisu spremljeni (H) - ipak resetirati? (D-da) ";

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

void SayNotMade(Program& p) {
  p.console().WriteLine("  reset nije napravljen");
}

}  // namespace

bool MayResetRecords(Program& p) {
  Console& con = p.console();
  const char* question = kNotDownloaded;
  if (p.data.LogDownloaded) {
    // Downloaded records live only in the program's memory until H has put
    // them in a data file: a reset now, and ESC after it, would lose them.
    if (p.data.LogSaved || p.data.EventCount == 0) return true;
    question = kNotSaved;
  } else {
    switch (RecordsHeld(p)) {
      case Records::None:
        return true;
      case Records::NotRead:
        // The key that ended the wait stays for the menu, as after every wait.
        con.WriteErrorLine("transfer aborted");
        SayNotMade(p);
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
  if (!yes) SayNotMade(p);
  return yes;
}

}  // namespace dz
