/*
 * Works out when bytes are due, keeping for each direction the moment its line comes free, so that
 * at line rate bytes queue instead of overlapping.
 */
#include "line_pacing.h"

#include <time.h>

#include <algorithm>

namespace dz::sim {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000LL + ts.tv_nsec;
}

int64_t LinePacing::Outgoing(int64_t now, int64_t arrivedAt, int delayMs) {
  const int64_t base = backToBack_      ? std::min(now, outLineFree_)
                       : arrivedAt >= 0 ? std::min(now, arrivedAt)
                                        : now;
  const int64_t ready = base + int64_t{delayMs} * kMs;
  if (!lineRate_) return ready;
  // Ready at 0 with the transmitter busy until 500,000 ns, a byte has crossed at 1,645,833 ns.
  outLineFree_ = std::max(ready, outLineFree_) + kByteNs;
  return outLineFree_;
}

void LinePacing::Written(int64_t now) {
  if (!lineRate_) outLineFree_ = now;
  backToBack_ = true;
}

int64_t LinePacing::Incoming(int64_t now) {
  if (!lineRate_) return now;
  inLineFree_ = std::max(now, inLineFree_) + kByteNs;
  return inLineFree_;
}

}  // namespace dz::sim
