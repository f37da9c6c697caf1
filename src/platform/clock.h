// The PC clock and pauses.
#pragma once
#include <chrono>
#include <cstdint>

namespace dz {

struct DateTime {
  int year = 0;     // full year
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int weekday = 0;  // 0 = Sunday
  int hour = 0;     // 0..23
  int hour12 = 0;   // 1..12, filled only by the instrument clock set
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // Sleeps about `ms` milliseconds; never spins.
  virtual void Pause(int ms) = 0;
  // A count of milliseconds that only moves forward, whatever the PC clock
  // does: it measures how long a wait has lasted.
  virtual int64_t Milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace dz
