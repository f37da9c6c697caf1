// Block transfers of the configuration memory and its spare area, each guarded
// by a 16-bit byte sum.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// Block reads.  A key in the data ends the read with "transfer aborted",
// the block partly new, LocalSum 0 and RemoteSum as it was; a key in the sum
// also gives "transfer aborted", never "transfer ok".
void ReadEeImage(Program& p);
void ReadEeSpare(Program& p);
// Block writes of 64 bytes; the program's copy never changes.  Sums that
// differ, or a sum wait a key ended, are no success: "  Greska u prijenosu"
// says so, and the block is rejected where the firmware takes a confirmation.
void WriteEeLow(Program& p);
void WriteEeHigh(Program& p);
void WriteEeSpare(Program& p);
// WriteEeHigh without the error line, for the dose reset, which says the
// outcome itself.  True when the instrument's sum agreed.
bool WriteEeHighUnreported(Program& p);

}  // namespace dz
