// The local time zone of one test: TZ set (and the C library told) while the
// scope lives, the earlier zone back afterwards.  POSIX and Windows alike.
#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace dz::test {

class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone) {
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
  std::optional<std::string> before_;
};

}  // namespace dz::test
