// The local zone on POSIX: the C library's zone database, TZ first.
#include <time.h>

#include "platform/local_zone.h"

namespace dz {

bool LocalWallClock(int64_t utcSeconds, int64_t& wallSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  if (static_cast<int64_t>(t) != utcSeconds) return false;
  tm local{};
  if (!::localtime_r(&t, &local)) return false;
  wallSeconds = utcSeconds + local.tm_gmtoff;
  return true;
}

}  // namespace dz
