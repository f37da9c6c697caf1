// The levels a wearer's dose is held against: the annual limit and the
// investigation levels of a year and of a month, with their defaults (the
// occupational effective dose limit of 20 mSv a year; 6 mSv a year and
// 0.5 mSv a month to investigate), and the reading of them from a command
// line, the same for the yearly report and for the read-out station.
#pragma once
#include <optional>
#include <string>

namespace dz {

struct DoseLevels {
  double limitMsv = 20;
  double investigateMsv = 6;
  double investigateMonthMsv = 0.5;
};

// A level in mSv: digits with at most one decimal point, above 0 and at most
// 10000.  None for anything else.
std::optional<double> ParseLevelMsv(const std::string& text);

// "MSV" or "MSV,MONTH": the yearly investigation level, and after a comma the
// monthly one (0.5 when none is given).  False, the levels unchanged, for
// anything else.
bool ParseInvestigateLevels(const std::string& text, DoseLevels& levels);

// A level as it was given, in mSv: "20 mSv", "0.5 mSv", "0.0001 mSv".
std::string LevelText(double msv);

enum class LevelReached {
  None,
  Investigation,  // the month's or the year's investigation level
  Limit,          // the annual limit
};

// A dose in uSv at or above a level in mSv, compared in tenths of a
// nanosievert so that a sum's rounding never decides.
bool DoseAtOrAbove(double usv, double msv);

// The highest level the month's and the year's dose (uSv) reach.
LevelReached LevelOf(const DoseLevels& levels, double monthUsv, double yearUsv);

}  // namespace dz
