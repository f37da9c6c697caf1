#include "platform/format.h"

#include <cmath>
#include <cstdio>

namespace dz {
namespace {

std::string PadLeft(const std::string& text, int width) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  if (text.size() >= w) return text;
  return std::string(w - text.size(), ' ') + text;
}

}  // namespace

std::string FormatInt(int64_t v, int width) { return PadLeft(std::to_string(v), width); }

std::string FormatReal(double v, int width, int decimals) {
  if (std::isnan(v)) return PadLeft("NaN", width);
  if (std::isinf(v)) return PadLeft(v < 0 ? "-Inf" : "Inf", width);
  // Round half away from zero on the decimal value, not on the binary one:
  // scale, round, then print the integer digits.
  const double scale = std::pow(10.0, decimals);
  double scaled = std::fabs(v) * scale;
  // A value such as 2.675 is 2.67499999... in binary; nudge by a few ulps so
  // a decimal half is taken as a half.
  scaled = std::round(std::nextafter(std::nextafter(scaled, INFINITY), INFINITY));
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", scaled);
  std::string digits = buf;
  if (decimals > 0) {
    const size_t d = static_cast<size_t>(decimals);
    if (digits.size() <= d) digits = std::string(d + 1 - digits.size(), '0') + digits;
    digits = digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
  }
  const bool negative = v < 0 && scaled != 0;
  return PadLeft((negative ? "-" : "") + digits, width);
}

std::string FormatBool(bool v) { return v ? "TRUE" : "FALSE"; }

}  // namespace dz
