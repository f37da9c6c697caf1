/*
 * Turns numbers, times and dates into text by building the digits first and padding last. The
 * numeric formatters share PadLeft, which returns text wider than its field unchanged. Times and
 * short dates are put together from TwoDigits, and the longer hexadecimal form from Hex2. None of
 * it keeps state between calls.
 */
#include "text/format.h"

#include <cmath>
#include <cstdio>

namespace dz {
namespace {

// A zero or negative width means no padding; the check also keeps a negative width from becoming a
// huge size_t.
std::string PadLeft(const std::string& text, int width) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  if (text.size() >= w) return text;
  return std::string(w - text.size(), ' ') + text;
}

char HexDigit(int v) {
  // 48 is the code of '0', and 55 is the code of 'A' less 10, so 10 gives 65, 'A'. The value must
  // be 0 to 15.
  return static_cast<char>(v <= 9 ? v + 48 : v + 55);
}

}  // namespace

std::string FormatInt(int64_t v, int width) {
  return PadLeft(std::to_string(v), width);
}

std::string FormatReal(double v, int width, int decimals) {
  // NaN and the infinities have no digits to split at a decimal point, so they leave before the
  // scaling.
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
    // The split below needs at least one digit before the point. With 2 decimals, 0.05 scales to
    // "5", is filled to "005" and becomes "0.05".
    if (digits.size() <= d) digits = std::string(d + 1 - digits.size(), '0') + digits;
    digits = digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
  }
  // The sign is judged after rounding, so -0.001 with 2 decimals gives "0.00" and not "-0.00".
  const bool negative = v < 0 && scaled != 0;
  return PadLeft((negative ? "-" : "") + digits, width);
}

std::string FormatBool(bool v) {
  return v ? "TRUE" : "FALSE";
}

std::string Hex2(uint8_t b) {
  return {HexDigit(b >> 4), HexDigit(b % 16)};
}

std::string Hex6(int32_t v) {
  return Hex2(static_cast<uint8_t>((v / 65536) % 256)) +
         Hex2(static_cast<uint8_t>((v / 256) % 256)) + Hex2(static_cast<uint8_t>(v % 256));
}

std::string TwoDigits(uint16_t n) {
  std::string text = std::to_string(n);
  return text.size() == 1 ? "0" + text : text;
}

std::string FormatTime(int hours, int minutes, int seconds) {
  return TwoDigits(static_cast<uint16_t>(hours)) + ":" + TwoDigits(static_cast<uint16_t>(minutes)) +
         ":" + TwoDigits(static_cast<uint16_t>(seconds));
}

std::string FormatDate(int day, int month, int year) {
  return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year) + ".";
}

std::string FormatShortDate(int day, int month, int year2) {
  return TwoDigits(static_cast<uint16_t>(day)) + "." + TwoDigits(static_cast<uint16_t>(month)) +
         "." + TwoDigits(static_cast<uint16_t>(year2)) + ".";
}

}  // namespace dz
