/*
 * Level texts become numbers once their characters are checked, and LevelOf ranks doses against
 * them through DoseAtOrAbove, so the yearly and monthly comparisons round alike.
 */
#include "data/dose_levels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dz {

std::optional<double> ParseLevelMsv(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  int dots = 0;
  for (char c : text) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return std::nullopt;
  }
  if (dots > 1 || text == ".") return std::nullopt;
  const double v = std::strtod(text.c_str(), nullptr);
  // "0" and "0.0" pass the character checks and are refused here.
  if (v <= 0 || v > 10000) return std::nullopt;
  return v;
}

bool ParseInvestigateLevels(const std::string& text, DoseLevels& levels) {
  const size_t comma = text.find(',');
  const std::optional<double> year = ParseLevelMsv(text.substr(0, comma));
  // Only a missing comma gives the default: "6," leaves an empty month, which is refused.
  const std::optional<double> month = comma == std::string::npos
                                          ? std::optional<double>(0.5)
                                          : ParseLevelMsv(text.substr(comma + 1));
  if (!year || !month) return false;
  levels.investigateMsv = *year;
  levels.investigateMonthMsv = *month;
  return true;
}

std::string LevelText(double msv) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", msv);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown + " mSv";
}

bool DoseAtOrAbove(double usv, double msv) {
  // 500 uSv and 0.5 mSv both give 5000000; 499.99996 uSv rounds up to that and counts as reached.
  return std::llround(usv * 1e4) >= std::llround(msv * 1e7);
}

LevelReached LevelOf(const DoseLevels& levels, double monthUsv, double yearUsv) {
  if (DoseAtOrAbove(yearUsv, levels.limitMsv)) return LevelReached::Limit;
  if (DoseAtOrAbove(yearUsv, levels.investigateMsv) ||
      DoseAtOrAbove(monthUsv, levels.investigateMonthMsv))
    return LevelReached::Investigation;
  return LevelReached::None;
}

}  // namespace dz
