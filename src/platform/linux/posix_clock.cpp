/*
 * Gives the local wall-clock time in calendar fields and pauses for whole milliseconds.
 */
#include "platform/linux/posix_clock.h"

#include <time.h>

#include <cerrno>

namespace dz {

DateTime PosixClock::Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.weekday = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  // 987654321 ns gives 98; the division cuts, so the value stays below 100.
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

void PosixClock::Pause(int ms) {
  SleepMs(ms);
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted sleep leaves the remaining time in `left`, so it resumes there.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace dz
