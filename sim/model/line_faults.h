// Faults on the line from the simulated instrument to the program: lost and
// corrupted bytes, a slow sender, a reply that stalls, a transmitter that is
// dead, a line that hangs up.  Decides the fate of each byte; the caller acts.
#pragma once
#include <cstdint>
#include <vector>

#include "model/rng.h"

namespace dz::sim {

// A chosen byte the instrument sends, counted from 1 over everything it sends
// from its start, and what happens to it.
struct ChosenByte {
  int64_t number = 0;
  uint8_t xorMask = 0;  // corruption: the byte arrives as byte ^ xorMask
};

struct FaultOptions {
  double drop = 0;           // probability that a byte is lost
  double corrupt = 0;        // probability that a byte arrives changed
  int delayMs = 0;           // extra time before each byte
  int64_t stallAfter = -1;   // after this many bytes the reply in progress stops (once)
  bool silent = false;       // nothing the instrument sends reaches the line
  int64_t hangupAfter = -1;  // after this many bytes the line hangs up (once)
  uint64_t seed = 1;
  // Deterministic faults on chosen bytes.  They take no random draws, so the
  // random faults of a seed fall on the same bytes with or without them.
  std::vector<int64_t> dropBytes;
  std::vector<ChosenByte> corruptBytes;
};

struct ByteFate {
  bool send = true;  // false: the byte is lost
  uint8_t byte = 0;  // what goes on the line
  bool corrupted = false;
  bool stallNow = false;   // abandon the rest of the reply after this byte
  bool hangupNow = false;  // hang up after this byte
};

class LineFaults {
 public:
  explicit LineFaults(const FaultOptions& options);
  // The fate of the next byte the instrument hands out.
  ByteFate Outgoing(uint8_t b);
  int DelayMs() const { return options_.delayMs; }
  int64_t BytesHandled() const { return count_; }

 private:
  FaultOptions options_;
  Rng rng_;
  int64_t count_ = 0;
};

}  // namespace dz::sim
