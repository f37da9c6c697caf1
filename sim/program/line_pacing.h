// Timing of the simulated line: when a byte from the instrument has crossed
// it and when one from the program has arrived.  Without --line-rate a byte
// crosses at once; with it, one byte at a time each way at 9600 baud with a
// start bit, 8 data bits and 2 stop bits.
#pragma once
#include <cstdint>

namespace dz::sim {

constexpr int64_t kMs = 1000000;                       // nanoseconds
constexpr int64_t kByteNs = 11 * 1000000000LL / 9600;  // 1,145,833 ns

int64_t MonotonicNs();

class LinePacing {
 public:
  LinePacing(bool lineRate, int64_t now)
      : lineRate_(lineRate), outLineFree_(now), inLineFree_(now) {}

  // When the instrument's next byte has crossed the line.  It was ready
  // `delayMs` after the moment the loop saw it, or earlier: right after a
  // byte went out, the next one of the same reply was ready when the
  // transmitter came free; a reply was ready when the byte it answers arrived
  // (`arrivedAt`, -1 for none), not when the loop woke up to see it.  A lost
  // byte takes its time on the line all the same.
  int64_t Outgoing(int64_t now, int64_t arrivedAt, int delayMs);
  // A byte went to the program at `now`; the next Outgoing follows it back to back.
  void Written(int64_t now);
  // The loop goes on to other work: the next byte is no longer back to back.
  void Pause() { backToBack_ = false; }
  // When a byte the program wrote, seen at `now`, has arrived at the instrument.
  int64_t Incoming(int64_t now);

 private:
  bool lineRate_;
  int64_t outLineFree_;  // the instrument's transmitter is busy until then
  int64_t inLineFree_;   // the program's bytes are still arriving until then
  bool backToBack_ = false;
};

}  // namespace dz::sim
