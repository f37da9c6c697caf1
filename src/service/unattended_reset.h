// The dose reset of a read-out station, which no operator watches: made only
// while the instrument still holds exactly what was saved and filed, and
// undone when it fails, so a station never loses a dose nor leaves an
// instrument half reset.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "program.h"

namespace dz {

// The RAM bytes a reset changes (the counters it clears and the live event
// pointer) and the configuration image, as the instrument held them.
struct InstrumentSnapshot {
  std::array<std::pair<uint8_t, uint8_t>, 19> ram{};  // address, value
  EeImage image{};
  int records = 0;        // by the live event pointer
  int32_t totalDose = 0;  // impulses
};

// Reads the bytes a reset changes, each until two reads agree.  False when
// the instrument does not answer or its answers keep changing; nothing is
// sent but reads.
bool TakeSnapshot(Program& p, InstrumentSnapshot& s);

enum class ResetOutcome {
  Reset,   // a new measuring period began
  Failed,  // a step went wrong: the instrument may be half reset
};

// Clears the counters, empties the event memory, stamps the new start time
// and writes the high half of the configuration; the instrument clock is set
// only once that write is confirmed.  Needs a configuration read checked on
// this connection.
ResetOutcome ResetFromSnapshot(Program& p);

// Writes back what `s` holds (the RAM bytes, the high half of the
// configuration) and reads both again: true when the instrument holds
// exactly what it held before the reset.  EeImage is the instrument's again.
bool RestoreSnapshot(Program& p, const InstrumentSnapshot& s);

}  // namespace dz
