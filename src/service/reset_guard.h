// The question before an action that would lose records nobody has saved: a
// dose reset empties the instrument's event memory for good, and a new
// wearer's name would go into the data file of the records the previous
// wearer collected, crediting that wearer's dose to the new one.
#pragma once

#include "program.h"

namespace dz {

// True when the reset may go on: the event log of this connection was
// downloaded whole and saved with H since (or held no records), the
// instrument holds no records, or the operator answered D to the question
// (one for records not downloaded, one for records downloaded but not
// saved).  False when the answer was any other key (an arrow or function key
// included, whatever its scan code spells) or a key ended the wait for the
// instrument's event pointer; then nothing more has been sent and the console
// says the reset was not made.
bool MayResetRecords(Program& p);

// The same rule before the wearer's name is changed: true after H, with an
// empty memory, or on D to "Zapisi nisu spremljeni (H) - ipak promijeniti
// korisnika?"; false on any other key, and the console says the name was
// not changed.
bool MayRenameWearer(Program& p);

}  // namespace dz
