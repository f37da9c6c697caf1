/*
 * Checks the text forms of numbers, hex values, times and dates against fixed strings. The width
 * given to FormatReal and FormatInt is a minimum: short values are padded on the left and long
 * ones are kept whole. The date forms differ in padding, so each has its own expected text.
 */
#include <gtest/gtest.h>

#include "text/format.h"

namespace dz {
namespace {

struct RealCase {
  double v;
  int width, decimals;
  const char* text;
};

TEST(FormatReal, RoundsHalfAwayFromZeroAndNeverCuts) {
  // 0.125 is exact in binary, a true half, while 2.675 is stored slightly below its half and must
  // still give 2.68. A value that rounds to zero loses its minus sign.
  const RealCase cases[] = {
      {2.5, 9, 0, "        3"},        {-2.5, 0, 0, "-3"},           {0.125, 0, 2, "0.13"},
      {-0.125, 0, 2, "-0.13"},         {9.99985, 9, 2, "    10.00"}, {0.0, 9, 1, "      0.0"},
      {123456.789, 2, 2, "123456.79"}, {26214.4, 2, 2, "26214.40"},  {4.7074, 9, 1, "      4.7"},
      {2.675, 0, 2, "2.68"},           {-0.001, 0, 1, "0.0"},        {1e9, 10, 0, "1000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatReal(c.v, c.width, c.decimals), c.text)
        << c.v << " " << c.width << ":" << c.decimals;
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

TEST(HexAndDigitHelpers, GiveTheirFixedForms) {
  EXPECT_EQ(Hex2(0) + Hex2(10) + Hex2(255), "000AFF");
  EXPECT_EQ(Hex6(74565), "012345");
  // 16777216 is 0x1000000, seven digits; only the low six are kept.
  EXPECT_EQ(Hex6(16777216), "000000");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(59), "59");
  EXPECT_EQ(TwoDigits(123), "123");
}

TEST(TimeAndDate, PadAsTheScreenAndReportsShowThem) {
  EXPECT_EQ(FormatTime(7, 5, 0), "07:05:00");
  EXPECT_EQ(FormatTime(123, 59, 9), "123:59:09");
  EXPECT_EQ(FormatDate(3, 7, 2011), "3.7.2011.");
  EXPECT_EQ(FormatShortDate(3, 7, 9), "03.07.09.");
}

}  // namespace
}  // namespace dz
