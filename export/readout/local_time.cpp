#include "export/readout/local_time.h"

#include <algorithm>

#include "platform/local_zone.h"

namespace dz::kex {
namespace {

// The wall clock of the machine's zone at an instant, as seconds of no zone;
// the instant itself when the system cannot say (a time outside what it
// handles is shown as UTC).
int64_t WallSeconds(Instant at) {
  int64_t wall = at;
  return LocalWallClock(at, wall) ? wall : at;
}

int64_t OffsetAt(Instant at) {
  return WallSeconds(at) - at;
}

std::string Two(int v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

bool IsRealTime(const CivilTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
         t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59;
}

// The count of days of the proleptic Gregorian calendar, in eras of 400 years.
int64_t DaysFromCivil(int64_t year, int month, int64_t day) {
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  if (month <= 0) {
    month += 12;
    --year;
  }
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

CivilTime CivilFromSeconds(int64_t seconds) {
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  const int64_t rest = seconds - days * 86400;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

int64_t SecondsFromCivil(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + int64_t{t.hour} * 3600 +
         int64_t{t.minute} * 60 + t.second;
}

Instant LocalToInstant(int64_t localSeconds, LocalFit* fit) {
  // The instant of a wall-clock time lies within a day of the same count of
  // seconds read as UTC; the offsets in force a day before and a day after
  // give the only two readings there can be.  Both showing the wall clock is
  // an hour passed twice, neither an hour skipped.
  const int64_t before = OffsetAt(localSeconds - 86400);
  const int64_t after = OffsetAt(localSeconds + 86400);
  const Instant early = localSeconds - before, late = localSeconds - after;
  const bool earlyFits = WallSeconds(early) == localSeconds;
  const bool lateFits = WallSeconds(late) == localSeconds;
  LocalFit kind = LocalFit::Exact;
  Instant at = early;
  if (earlyFits && lateFits && early != late) {
    kind = LocalFit::Overlap;  // the first of the two
    at = std::min(early, late);
  } else if (!earlyFits && lateFits) {
    at = late;
  } else if (!earlyFits) {
    // The clocks jumped over it: read with the offset in force a day earlier.
    kind = LocalFit::Gap;
  }
  if (fit) *fit = kind;
  return at;
}

CivilTime InstantToLocal(Instant at, int& offsetSeconds) {
  const int64_t wall = WallSeconds(at);
  offsetSeconds = static_cast<int>(wall - at);
  return CivilFromSeconds(wall);
}

std::string IsoFields(const CivilTime& t) {
  std::string text = std::to_string(t.year);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text + '-' + Two(t.month) + '-' + Two(t.day) + 'T' + Two(t.hour) + ':' + Two(t.minute) +
         ':' + Two(t.second);
}

std::string IsoLocal(Instant at) {
  int offset = 0;
  const CivilTime t = InstantToLocal(at, offset);
  const char sign = offset < 0 ? '-' : '+';
  const int magnitude = offset < 0 ? -offset : offset;
  return IsoFields(t) + sign + Two(magnitude / 3600) + ':' + Two(magnitude / 60 % 60);
}

bool ParseIsoFields(const std::string& text, CivilTime& t) {
  if (text.size() != 19) return false;
  auto number = [&](size_t at, size_t count, int& into) {
    into = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      into = into * 10 + (text[i] - '0');
    }
    return true;
  };
  return number(0, 4, t.year) && text[4] == '-' && number(5, 2, t.month) && text[7] == '-' &&
         number(8, 2, t.day) && text[10] == 'T' && number(11, 2, t.hour) && text[13] == ':' &&
         number(14, 2, t.minute) && text[16] == ':' && number(17, 2, t.second) && IsRealTime(t);
}

bool ParseIsoUtc(const std::string& text, Instant& at) {
  CivilTime t;
  if (text.size() != 20 || text.back() != 'Z' || !ParseIsoFields(text.substr(0, 19), t))
    return false;
  at = SecondsFromCivil(t);
  return true;
}

std::string IsoUtc(Instant at) {
  return IsoFields(CivilFromSeconds(at)) + 'Z';
}

}  // namespace dz::kex
