// The PC clock: local time, and pauses that sleep.
#pragma once
#include "platform/clock.h"

namespace dz {

class PosixClock : public Clock {
 public:
  DateTime Now() override;
  void Pause(int ms) override;
};

// Sleeps ms milliseconds, resuming after signals.
void SleepMs(int ms);

}  // namespace dz
