// Values the instrument sends without a checksum (a RAM byte, the firmware
// version): one changed bit on the line would pass unseen, so such a value is
// read again until two reads in a row agree.
#pragma once
#include <optional>

#include "program.h"

namespace dz {

// The reads of one value, at most, before it counts as unsettled.
constexpr int kAgreeingReadsAtMost = 5;

// Calls `read` (one read of the whole value, returning it) until two reads in
// a row give the same value, at most kAgreeingReadsAtMost times; that value,
// or nullopt when none agreed or a key ended a wait (AbortFlag, as `read`
// leaves it).  `last` gets the last value read either way.
template <class Value, class Read>
std::optional<Value> ReadUntilAgreed(Program& p, Read read, Value& last) {
  for (int i = 0; i < kAgreeingReadsAtMost; ++i) {
    const Value v = read();
    if (p.link.AbortFlag) {
      last = v;
      return std::nullopt;
    }
    if (i > 0 && v == last) return v;
    last = v;
  }
  return std::nullopt;
}

}  // namespace dz
