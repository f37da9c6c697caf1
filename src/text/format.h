// Number, time and date formatting of the console and text channels:
// right-aligned in a field, never cut; reals in fixed notation rounded half
// away from zero; hexadecimal in upper case.
#pragma once
#include <cstdint>
#include <string>

namespace dz {

// Decimal text of v right-aligned in `width` columns (0: no leading blanks).
std::string FormatInt(int64_t v, int width = 0);
// Fixed notation with `decimals` digits after the point (none and no point
// for 0), rounded half away from zero, right-aligned in `width` columns.
std::string FormatReal(double v, int width, int decimals);
// "TRUE" or "FALSE".
std::string FormatBool(bool v);
// Two upper-case hexadecimal digits.
std::string Hex2(uint8_t b);
// Six hexadecimal digits of the low 24 bits.
std::string Hex6(int32_t v);
// Decimal text, with a 0 in front of a single digit.
std::string TwoDigits(uint16_t n);
// "HH:MM:SS", each part by TwoDigits (an hour count of 100 or more is not cut).
std::string FormatTime(int hours, int minutes, int seconds);
// "d.m.yyyy." without leading zeros, as the date of the screen and summary.
std::string FormatDate(int day, int month, int year);
// "dd.mm.yy." with two digits each, as the date of a report line.
std::string FormatShortDate(int day, int month, int year2);

}  // namespace dz
