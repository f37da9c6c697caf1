/*
 * Turns the text of --period into two instants. ParsePeriod splits it at the dots and hands each
 * half to ParseBound, which works in stages: digits at fixed positions, then the zone, then the
 * calendar and clock ranges, and last the conversion by the given offset or by local time. The
 * first stage that fails sets the error and ends the parse.
 */
#include "export/cli/period_input.h"

#include <optional>

#include "export/readout/local_time.h"

namespace dz::kex {
namespace {

// The length test comes first so that no index passes the end. On a character that is no digit,
// `value` keeps what was read so far.
bool Digits(const std::string& s, size_t at, size_t count, int& value) {
  if (s.size() < at + count) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

const char* kForm =
    "each end of --period is YYYY-MM-DD or YYYY-MM-DDThh:mm[:ss], optionally with Z or an "
    "offset such as +01:00: ";

}  // namespace

bool ParseBound(const std::string& text, bool endOfDay, Instant& at, std::string& error) {
  CivilTime t;
  // The order of the tests matters: the size test has to come before text[4] and text[7] are
  // looked at.
  if (!Digits(text, 0, 4, t.year) || text.size() < 10 || text[4] != '-' ||
      !Digits(text, 5, 2, t.month) || text[7] != '-' || !Digits(text, 8, 2, t.day)) {
    error = kForm + text;
    return false;
  }
  // Where the zone begins: 10 after a bare day, 16 after hh:mm, 19 after hh:mm:ss.
  size_t next = 10;
  bool hasTime = false;
  if (text.size() > 10 && (text[10] == 'T' || text[10] == ' ')) {
    if (!Digits(text, 11, 2, t.hour) || text.size() < 16 || text[13] != ':' ||
        !Digits(text, 14, 2, t.minute)) {
      error = kForm + text;
      return false;
    }
    next = 16;
    if (text.size() > 16 && text[16] == ':') {
      if (!Digits(text, 17, 2, t.second)) {
        error = kForm + text;
        return false;
      }
      next = 19;
    }
    hasTime = true;
  }
  std::optional<int> offset;
  const std::string zone = text.substr(next);
  int hours = 0, minutes = 0;
  if (zone == "Z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 2, hours) &&
             zone[3] == ':' && Digits(zone, 4, 2, minutes)) {
    if (hours > 14 || minutes > 59) {
      error = "--period: there is no UTC offset " + zone + ": " + text;
      return false;
    }
    // Seconds ahead of UTC: "-01:30" gives -5400, and subtracting that below makes the instant
    // 5400 seconds later than the wall time.
    offset = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  } else if (!zone.empty()) {
    error = kForm + text;
    return false;
  }
  // The month is checked first, so DaysInMonth is asked about months 1 to 12 only.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) {
    error = "--period: there is no date " + text.substr(0, 10) + " in the calendar";
    return false;
  }
  if (hasTime && (t.hour > 23 || t.minute > 59 || t.second > 59)) {
    error = "--period: there is no time " + text.substr(11, next - 11) + " in a day: " + text;
    return false;
  }
  if (!hasTime && endOfDay) {
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
  }
  const int64_t wall = SecondsFromCivil(t);
  if (offset) {
    at = wall - *offset;
  } else if (!hasTime && endOfDay) {
    // The last second of a local day: the second before the next day begins
    // (a day may have 23 or 25 hours).
    at = LocalToInstant(wall + 1) - 1;
  } else {
    at = LocalToInstant(wall);
  }
  return true;
}

bool ParsePeriod(const std::string& text, Instant& from, Instant& to, std::string& error) {
  const size_t dots = text.find("..");
  // The second search starts after the first pair of dots, so "A...B" passes here and leaves ".B"
  // for ParseBound to refuse.
  if (dots == std::string::npos || text.find("..", dots + 2) != std::string::npos) {
    error = "--period takes FROM..TO: " + text;
    return false;
  }
  if (!ParseBound(text.substr(0, dots), false, from, error) ||
      !ParseBound(text.substr(dots + 2), true, to, error))
    return false;
  // Equal ends are allowed, since both belong to the span.
  if (to < from) {
    error = "--period: FROM " + text.substr(0, dots) + " is after TO " + text.substr(dots + 2);
    return false;
  }
  return true;
}

}  // namespace dz::kex
