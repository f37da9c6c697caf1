// Dates and instants: the Gregorian calendar (1900 and 2100 are no leap
// years), wall-clock time of the machine's zone (TZ on Linux, the system's own
// zone on Windows) to instants and back, and the ISO 8601 texts the exporter
// writes, always with their UTC offset.
#pragma once
#include <cstdint>
#include <string>

#include "export/readout/instant.h"

namespace dz::kex {

struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Whether the fields name a real date and time (month 1-12, the day in its
// month, hour 0-23, minute and second 0-59).
bool IsRealTime(const CivilTime& t);
// Days since 1970-01-01 of a date; day and month may run past their range
// (day 32 of January is 1 February).
int64_t DaysFromCivil(int64_t year, int month, int64_t day);
// The fields of a count of seconds since 1970-01-01T00:00:00 (no zone).
CivilTime CivilFromSeconds(int64_t seconds);
int64_t SecondsFromCivil(const CivilTime& t);

// How a wall-clock time maps to instants in the local zone.
enum class LocalFit {
  Exact,    // one instant
  Gap,      // skipped when the clocks went forward: taken with the offset before
  Overlap,  // passed twice when the clocks went back: the first of the two is taken
};
// The instant of a wall-clock time given as seconds since 1970-01-01T00:00:00
// local (fields may have run past their range).
Instant LocalToInstant(int64_t localSeconds, LocalFit* fit = nullptr);
// The local wall-clock fields of an instant and the zone's offset east of UTC.
CivilTime InstantToLocal(Instant at, int& offsetSeconds);

// "2026-12-25T17:38:11+01:00": the instant in local time with its offset.
std::string IsoLocal(Instant at);
// "2026-12-25T16:38:11Z".
std::string IsoUtc(Instant at);
// "YYYY-MM-DDThh:mm:ss" of the fields, the year in at least four digits.
std::string IsoFields(const CivilTime& t);
// Reads "YYYY-MM-DDThh:mm:ss" (a real date and time); false when it is not one.
bool ParseIsoFields(const std::string& text, CivilTime& t);
// Reads "YYYY-MM-DDThh:mm:ssZ" as IsoUtc writes it.
bool ParseIsoUtc(const std::string& text, Instant& at);

}  // namespace dz::kex
