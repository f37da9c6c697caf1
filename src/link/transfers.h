// Block transfers of the configuration memory and its spare area, each guarded
// by a 16-bit byte sum.
#pragma once
#include <cstdint>
#include <string>

#include "link/link_result.h"
#include "program.h"

namespace dz {

// What a block read brought.
struct BlockRead {
  // Ok, WrongSum, or Aborted: a key ended a wait in the data (the block
  // partly new, LocalSum 0, RemoteSum as it was) or in the sum (a match with
  // the failed waits' bytes would prove nothing).
  LinkOutcome outcome = LinkOutcome::Aborted;
  bool dataComplete = false;  // all 128 bytes came; the sums below are this read's
  int16_t localSum = 0;
  int16_t remoteSum = 0;
};

// What a block write of 64 bytes found; the program's copy never changes.
struct BlockWrite {
  // Ok: the instrument's sum agreed (and the block was confirmed where the
  // firmware takes a confirmation).  Aborted: a key ended the sum wait.
  // Rejected: the sums differ.  Both of the last are refused where the
  // firmware takes a confirmation, so the instrument keeps no block nobody
  // checked.
  LinkOutcome outcome = LinkOutcome::Aborted;
  int16_t localSum = 0;   // the sum sent
  int16_t remoteSum = 0;  // the instrument's
};

namespace driver {

// Block reads into EeImage (ImageChecked when Ok) and EeSpare.
BlockRead ReadEeImage(Program& p);
BlockRead ReadEeSpare(Program& p);
// Block writes: the low and high halves of EeImage, and EeSpare's first 64.
BlockWrite WriteEeLow(Program& p);
BlockWrite WriteEeHigh(Program& p);
BlockWrite WriteEeSpare(Program& p);

}  // namespace driver
}  // namespace dz
