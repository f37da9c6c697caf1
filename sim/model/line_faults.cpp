/*
 * Settles the fate of one outgoing byte per call, applying the random faults first and the faults
 * on chosen byte numbers on top of them.
 */
#include "model/line_faults.h"

#include <algorithm>

namespace dz::sim {

LineFaults::LineFaults(const FaultOptions& options)
    : options_(options), rng_(options.seed ^ 0xFA017ULL) {}

ByteFate LineFaults::Outgoing(uint8_t b) {
  ByteFate fate;
  fate.byte = b;
  ++count_;
  if (options_.silent || (options_.drop > 0 && rng_.Uniform() < options_.drop)) {
    fate.send = false;
  } else if (options_.corrupt > 0 && rng_.Uniform() < options_.corrupt) {
    // The mask starts at 1 because XOR with 0 would leave the byte unchanged.
    fate.byte = static_cast<uint8_t>(b ^ rng_.Between(1, 255));
    fate.corrupted = true;
  }
  const auto& drops = options_.dropBytes;
  if (std::find(drops.begin(), drops.end(), count_) != drops.end()) fate.send = false;
  for (const ChosenByte& c : options_.corruptBytes) {
    if (c.number != count_ || !fate.send) continue;
    fate.byte = static_cast<uint8_t>(fate.byte ^ c.xorMask);
    // Compared with the original byte, since a chosen mask may cancel the random change.
    fate.corrupted = fate.byte != b;
  }
  fate.stallNow = count_ == options_.stallAfter;
  fate.hangupNow = count_ == options_.hangupAfter;
  return fate;
}

}  // namespace dz::sim
