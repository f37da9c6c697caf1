// Number formatting of the console and text channels: right-aligned in a
// field, never cut; reals in fixed notation rounded half away from zero.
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

}  // namespace dz
