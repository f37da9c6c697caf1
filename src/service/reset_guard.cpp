#include "service/reset_guard.h"

#include "input/key_reader.h"
#include "link/commands.h"
#include "link/port_access.h"

namespace dz {
namespace {

enum class Records { None, Some, NotRead };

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
  if (p.data.LogDownloaded) return true;
  Console& con = p.console();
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
  // Only a key pressed after the question answers it: one typed ahead (D is
  // the diagram key of the read-out menu) must not destroy the records.
  while (p.svc.keyboard.KeyWaiting()) p.svc.keyboard.WaitKey();
  const uint8_t menuKey = p.shell.LastKey;
  con.SetTextAttribute(kTextHighlight);
  con.Write("  Zapisi nisu preneseni - ipak resetirati? (D-da) ");
  const bool typed = ReadTypedKeyUpper(p);
  const bool yes = typed && p.shell.LastKey == 'D';
  if (typed) {
    EchoKey(p);
  } else {
    con.WriteLine();
  }
  // The answer is no menu key: Q or ESC here must not also leave the menu.
  p.shell.LastKey = menuKey;
  if (!yes) SayNotMade(p);
  return yes;
}

}  // namespace dz
