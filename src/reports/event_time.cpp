#include "reports/event_time.h"

namespace dz {
namespace {

// Gregorian leap years.  For the years a start time can hold (1900 to 2155)
// this is "year - 1900 divisible by 4" except 1900 and 2100, which are no leap years.
bool IsLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t MonthLength(int month, int64_t year) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kLengths[month - 1];
}

}  // namespace

// Computed in 64 bits: the instrument's hour field runs to 65535, so the hour
// sum can pass 32767, and start bytes that are out of range still only carry.
EventTime ComputeEventTime(const StartTime& start, const EventRecord& record) {
  EventTime t;
  int64_t second = int64_t{record.Seconds()} + start[5];
  int64_t carry = second / 60;
  t.second = static_cast<int>(second % 60);
  const int64_t minute = int64_t{record.Minutes()} + start[4] + carry;
  carry = minute / 60;
  t.minute = static_cast<int>(minute % 60);
  const int64_t hours = int64_t{record.HoursUnsigned()} + start[3] + carry;
  t.hour = static_cast<int>(hours % 24);
  int64_t day = start[2] + hours / 24;

  int month = start[1];
  if (month < 1 || month > 12) {
    t.valid = false;  // no calendar to count in; the date stays unknown
    return t;
  }
  int64_t year = 1900 + int64_t{start[0]};
  for (int64_t length = MonthLength(month, year); day > length; length = MonthLength(month, year)) {
    day -= length;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  t.day = static_cast<int>(day);
  t.month = month;
  t.year = static_cast<int>(year);
  t.year2 = static_cast<int>(year % 100);
  return t;
}

}  // namespace dz
