// The local zone on Windows: the zone the system is set to, each year by its
// own rule (GetTimeZoneInformationForYear), converted by the system.  The C
// runtime's localtime is never asked: it reads TZ in a format of its own, and
// takes a name such as Europe/Zagreb for UTC.
#include <windows.h>

#include <map>
#include <mutex>

#include "platform/local_zone.h"

namespace dz {
namespace {

// Seconds from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr int64_t kFrom1601 = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
// The last second SYSTEMTIME holds: 30827-12-31T23:59:59.
constexpr int64_t kLastSecond = 910692730085;

bool ToSystemTime(int64_t utcSeconds, SYSTEMTIME& out) {
  if (utcSeconds < -kFrom1601 || utcSeconds > kLastSecond) return false;
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<ULONGLONG>(utcSeconds + kFrom1601) * kTicksPerSecond;
  FILETIME f;
  f.dwLowDateTime = ticks.LowPart;
  f.dwHighDateTime = ticks.HighPart;
  return FileTimeToSystemTime(&f, &out) != 0;
}

bool ToSeconds(const SYSTEMTIME& t, int64_t& seconds) {
  FILETIME f;
  if (!SystemTimeToFileTime(&t, &f)) return false;
  ULARGE_INTEGER ticks;
  ticks.LowPart = f.dwLowDateTime;
  ticks.HighPart = f.dwHighDateTime;
  seconds = static_cast<int64_t>(ticks.QuadPart / kTicksPerSecond) - kFrom1601;
  return true;
}

// The zone's rule of `year`, asked of the system once: it reads the rules
// from its registry each time, which costs about 0.4 ms a call (a read-out
// of 4064 records would wait seconds for its times).  The zone a program
// starts in is the zone it keeps.
bool RuleOfYear(int year, TIME_ZONE_INFORMATION& rule) {
  static std::mutex guard;
  static std::map<int, TIME_ZONE_INFORMATION> known;
  const std::lock_guard<std::mutex> lock(guard);
  const auto found = known.find(year);
  if (found != known.end()) {
    rule = found->second;
    return true;
  }
  if (!GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &rule)) return false;
  known.emplace(year, rule);
  return true;
}

bool LocalOfYear(int year, const SYSTEMTIME& utc, SYSTEMTIME& local) {
  TIME_ZONE_INFORMATION rule;
  return RuleOfYear(year, rule) && SystemTimeToTzSpecificLocalTime(&rule, &utc, &local);
}

}  // namespace

bool LocalWallClock(int64_t utcSeconds, int64_t& wallSeconds) {
  SYSTEMTIME utc, local;
  if (!ToSystemTime(utcSeconds, utc) || !LocalOfYear(utc.wYear, utc, local)) return false;
  // New Year's night east or west of Greenwich: the local year's own rule.
  if (local.wYear != utc.wYear && !LocalOfYear(local.wYear, utc, local)) return false;
  return ToSeconds(local, wallSeconds);
}

}  // namespace dz
