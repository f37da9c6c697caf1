// The Windows clock: the local time of the system, and pauses that neither
// end early nor run long (the link's 3 ms and 15 ms pauses pace the
// instrument's block write; a timer that rounds up to the system's 15.6 ms
// tick would make a 3 ms pause five times too long).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/win32/win32_clock.h"

namespace dz {
namespace {

TEST(Win32Clock, NowIsTheLocalTime) {
  Win32Clock clock;
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const DateTime now = clock.Now();
  EXPECT_EQ(now.year, before.wYear);
  EXPECT_EQ(now.month, before.wMonth);
  EXPECT_EQ(now.weekday, before.wDayOfWeek);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LT(now.hundredths, 100);
}

// Each pause on its own: none may end early; the shortest of them shows the
// timer's own resolution (other programs on a busy machine only lengthen
// some of them).
TEST(Win32Clock, PausesTakeTheirTime) {
  Win32Clock clock;
  for (int ms : {1, 3, 15, 100}) {
    double shortest = 1e9;
    for (int i = 0; i < (ms < 10 ? 40 : 4); ++i) {
      const auto start = std::chrono::steady_clock::now();
      clock.Pause(ms);
      const double took =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      EXPECT_GE(took, ms * 0.9) << ms << " ms pause ended early";
      shortest = std::min(shortest, took);
    }
    EXPECT_LT(shortest, ms + 5.0) << ms << " ms pauses took at least " << shortest << " ms";
  }
}

}  // namespace
}  // namespace dz
