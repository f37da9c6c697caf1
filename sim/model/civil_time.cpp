/*
 * Converts between calendar dates and a count of days or seconds, in both directions, with integer
 * arithmetic alone. Years are taken to begin in March, which puts the leap day last, and are
 * grouped into 400-year eras of 146097 days.
 */
#include "model/civil_time.h"

namespace dz::sim {

int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too, so that yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

int64_t SecondsSinceEpoch(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + int64_t{t.hour} * 3600 +
         int64_t{t.minute} * 60 + t.second;
}

DateTime FromSecondsSinceEpoch(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates towards zero, so -1 must become day -1 with 86399 seconds left, 23:59:59 on
  // 1969-12-31.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // civil_from_days
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  DateTime t;
  t.year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  // Sunday is 0. Adding 11 keeps the sum positive for days before 1970: day -1 gives 10 % 7 = 3, a
  // Wednesday.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return t;
}

DateTime AddSeconds(const DateTime& t, int64_t seconds) {
  return FromSecondsSinceEpoch(SecondsSinceEpoch(t) + seconds);
}

}  // namespace dz::sim
