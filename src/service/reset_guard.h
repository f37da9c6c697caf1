// The question before a dose reset that would destroy records nobody has
// downloaded: the reset empties the instrument's event memory for good.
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

}  // namespace dz
