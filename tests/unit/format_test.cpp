/*
 * Compares the whole strings returned by FormatReal, FormatInt and FormatBool, so padding, sign
 * and digits all count.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

struct RealCase {
  double v;
  int width, decimals;
  const char* text;
};

TEST(FormatReal, RoundsHalfAwayFromZeroAndNeverCuts) {
  // The double nearest to 2.675 lies slightly below it, yet 2.68 is expected, so rounding the
  // exact binary value would fail here. -0.001 must also lose its sign once it rounds to zero.
  const RealCase cases[] = {
      {2.5, 9, 0, "        3"},  {-2.5, 0, 0, "-3"},       {0.125, 0, 2, "0.13"},
      {-0.125, 0, 2, "-0.13"},   {9.99985, 9, 2, "    10.00"}, {0.0, 9, 1, "      0.0"},
      {123456.789, 2, 2, "123456.79"}, {26214.4, 2, 2, "26214.40"}, {4.7074, 9, 1, "      4.7"},
      {2.675, 0, 2, "2.68"},     {-0.001, 0, 1, "0.0"},   {1e9, 10, 0, "1000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatReal(c.v, c.width, c.decimals), c.text) << c.v << " " << c.width << ":" << c.decimals;
  }
}

TEST(FormatInt, RightAlignsAndNeverCuts) {
  EXPECT_EQ(FormatInt(0, 8), "       0");
  EXPECT_EQ(FormatInt(-5, 3), " -5");
  EXPECT_EQ(FormatInt(123456, 3), "123456");
  EXPECT_EQ(FormatInt(-2147483648LL, 0), "-2147483648");
  EXPECT_EQ(FormatBool(true), "TRUE");
  EXPECT_EQ(FormatBool(false), "FALSE");
}

}  // namespace
}  // namespace dz
