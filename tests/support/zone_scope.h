// The local time zone of one test: TZ set (and the C library told) while the
// scope lives, the earlier zone back afterwards.  Windows takes its zone from
// the system, never from TZ, so there a scope only says whether the system's
// zone is the one asked for (Wine takes it from TZ at its start: the Windows
// tests of a zone run once more with TZ set), and a test skips what it cannot
// have.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/local_zone.h"

namespace dz::test {

class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone) : zone_(zone) {
    if (const char* old = std::getenv("TZ")) before_ = old;
    Set(zone);
  }
  ~ZoneScope() {
    if (before_) {
      Set(*before_);
    } else {
#ifdef _WIN32
      _putenv_s("TZ", "");
#else
      unsetenv("TZ");
#endif
      Tzset();
    }
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

  // Whether local time is now the zone's: always on POSIX; on Windows when
  // the system's zone shows the zone's offsets in winter and in summer (the
  // zones the tests use: UTC and Europe/Zagreb).
  bool Active() const {
#ifdef _WIN32
    const int64_t january = 1768478400, july = 1784116800;  // 2026-01-15 and 07-15, 12:00Z
    const int winter = zone_ == "UTC" ? 0 : zone_ == "Europe/Zagreb" ? 3600 : -1;
    const int summer = zone_ == "UTC" ? 0 : 7200;
    int64_t a = 0, b = 0;
    return winter >= 0 && LocalWallClock(january, a) && LocalWallClock(july, b) &&
           a - january == winter && b - july == summer;
#else
    return true;
#endif
  }

 private:
  static void Set(const std::string& zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone.c_str());
#else
    setenv("TZ", zone.c_str(), 1);
#endif
    Tzset();
  }
  static void Tzset() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
  }
  std::string zone_;
  std::optional<std::string> before_;
};

}  // namespace dz::test
