// Calendar arithmetic for the simulated instrument: dates plus seconds, with
// no time zone and no daylight saving (the instrument has neither).
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace dz::sim {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int year, int month, int day);
// Seconds since 1970-01-01 00:00:00 of the date and time fields of `t`.
int64_t SecondsSinceEpoch(const DateTime& t);
// The date and time `seconds` after the epoch, weekday filled, hundredths 0.
DateTime FromSecondsSinceEpoch(int64_t seconds);
DateTime AddSeconds(const DateTime& t, int64_t seconds);

}  // namespace dz::sim
