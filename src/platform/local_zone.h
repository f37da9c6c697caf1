// The machine's own time zone: what the wall clock showed at an instant, by
// the system's rules (the zone database on Linux; on Windows the zone the
// system is set to, with that year's rule).  Everything else about local
// time is worked out from this one reading.
#pragma once
#include <cstdint>

namespace dz {

// The wall-clock reading at `utcSeconds` since 1970-01-01T00:00:00Z, as
// seconds since 1970-01-01T00:00:00 of no zone.  False when the system cannot
// say (an instant outside the calendar it handles); `wallSeconds` is then
// left as it was.
bool LocalWallClock(int64_t utcSeconds, int64_t& wallSeconds);

}  // namespace dz
