#include <gtest/gtest.h>

#include <chrono>

#include "reports/dose_report.h"

namespace dz {
namespace {

EventRecord Offset(unsigned hours, uint8_t minutes, uint8_t seconds) {
  EventRecord r;
  r.bytes = {
      static_cast<uint8_t>(hours >> 8), static_cast<uint8_t>(hours), minutes, seconds, 0, 0, 0, 0};
  return r;
}

std::string Shown(const EventTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d. %02d:%02d:%02d", t.day, t.month, t.year2,
                t.hour, t.minute, t.second);
  return text;
}

TEST(EventTime, CalendarAcrossMonthsYearsAndLeapDays) {
  struct Case {
    StartTime start;  // year - 1900, month, day, hour, minute, second
    unsigned hours;
    uint8_t minutes, seconds;
    const char* shown;
  };
  const Case cases[] = {
      {{111, 8, 7, 9, 5, 3}, 2, 58, 59, "07.08.11. 12:04:02"},    // carries from seconds on
      {{111, 12, 30, 22, 0, 0}, 50, 0, 0, "02.01.12. 00:00:00"},  // into a new year
      {{112, 2, 28, 0, 0, 0}, 24, 0, 0, "29.02.12. 00:00:00"},    // leap year
      {{111, 2, 28, 0, 0, 0}, 24, 0, 0, "01.03.11. 00:00:00"},    // common year
      {{100, 2, 28, 12, 0, 0}, 12, 0, 0, "29.02.00. 00:00:00"},   // 2000 is a leap year
      {{200, 2, 28, 12, 0, 0}, 12, 0, 0, "01.03.00. 00:00:00"},   // 2100 is not
      {{111, 1, 31, 23, 59, 59}, 0, 0, 1, "01.02.11. 00:00:00"},
      {{111, 4, 30, 0, 0, 0}, 24, 0, 0, "01.05.11. 00:00:00"},  // 30-day month
      {{111, 8, 7, 9, 5, 3}, 0, 0, 0, "07.08.11. 09:05:03"},
      {{99, 12, 31, 23, 0, 0}, 1, 0, 0, "01.01.00. 00:00:00"},  // 1999 to 2000 prints 00
      // Hour sums beyond 32767: 32767 + 23 + 1 carry is 32791 hours.
      {{111, 1, 1, 23, 59, 59}, 32767, 0, 1, "28.09.14. 07:00:00"},
      // The largest offset the instrument can hold: 65535 h 59 min 59 s.
      {{111, 1, 1, 0, 0, 0}, 65535, 59, 59, "23.06.18. 15:59:59"},
  };
  for (const Case& c : cases) {
    const EventTime t = ComputeEventTime(c.start, Offset(c.hours, c.minutes, c.seconds));
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(Shown(t), c.shown) << c.hours << " h after " << int{c.start[2]} << "."
                                 << int{c.start[1]} << "." << 1900 + c.start[0];
  }
}

TEST(EventTime, StartMonthOutsideTheCalendarIsInvalidAndEndsAtOnce) {
  for (uint8_t month : {uint8_t{0}, uint8_t{13}, uint8_t{255}}) {
    const auto begin = std::chrono::steady_clock::now();
    const EventTime t = ComputeEventTime({111, month, 7, 9, 5, 3}, Offset(65535, 59, 59));
    EXPECT_FALSE(t.valid) << int{month};
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
    // The time of day is still known.
    EXPECT_EQ(t.hour, (65535 + 9 + 1) % 24);
  }
}

TEST(EventTime, OutOfRangeStartBytesOnlyCarry) {
  // Minute and second bytes of 255 carry like any other; day 255 in August
  // runs on into the next year without trouble.
  const EventTime t = ComputeEventTime({111, 8, 255, 23, 255, 255}, Offset(0, 0, 0));
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(Shown(t), "12.04.12. 03:19:15");
}

}  // namespace
}  // namespace dz
