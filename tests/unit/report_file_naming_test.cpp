/*
 * Checks the names given to dated files and the single character that stands for the year in them.
 * The name cases put a dosimeter number into the EEPROM image and a date on the program's clock,
 * then compare the finished name. The year character is tested on its own at the edges of its
 * 36-year cycle, over a wide span of years, and against a separate formula.
 */
#include <gtest/gtest.h>

#include "reports/file_naming.h"
#include "support/fakes.h"

namespace dz {
namespace {

TEST(MakeFileName, DosimeterDateAndYearCharacter) {
  struct Case {
    uint16_t dosimeter;
    int year, month, day;
    const char* extension;
    const char* name;
  };
  const Case cases[] = {
      {1234, 2011, 8, 7, ".TXT", "2340708E.TXT"},
      {5, 2000, 1, 1, ".KEX", "00501013.KEX"},
      {42, 2006, 12, 15, ".KEX", "04215129.KEX"},
      {3000, 2011, 3, 5, ".KEX", "503E.KEX"},  // multiple of 1000: no leading zeros
      {1, 1997, 1, 1, ".HEX", "00101010.HEX"},
      {999, 2032, 12, 31, ".KEX", "9993112Z.KEX"},
      {0, 2011, 12, 31, ".TXT", "3112E.TXT"},
      {10, 2011, 10, 1, ".TXT", "0100110E.TXT"},
      // From 32768 on the number is still a number: its last three digits.
      {32768, 2011, 8, 7, ".KEX", "7680708E.KEX"},
      {65535, 2011, 8, 7, ".KEX", "5350708E.KEX"},
  };
  for (const Case& c : cases) {
    test::TestProgram t;
    // High byte first: 1234 is stored as 0x04, 0xD2.
    t->data.Image[ee::kDosimeterNumber] = static_cast<uint8_t>(c.dosimeter >> 8);
    t->data.Image[ee::kDosimeterNumber + 1] = static_cast<uint8_t>(c.dosimeter);
    t->ClockNow.year = c.year;
    t->ClockNow.month = c.month;
    t->ClockNow.day = c.day;
    const std::string name = MakeFileName(*t, c.extension);
    EXPECT_EQ(name, c.name) << c.dosimeter << " " << c.day << "." << c.month << "." << c.year;
    // Eight characters, a dot and three more: the DOS 8.3 limit.
    EXPECT_LE(name.size(), 12u);
  }
}

TEST(MakeFileName, YearCharacterIsAlwaysADigitOrCapital) {
  struct Case {
    int year;
    char c;
  };
  const Case edges[] = {{1997, '0'},
                        {2006, '9'},
                        {2007, 'A'},
                        {2011, 'E'},
                        {2032, 'Z'},
                        // outside the instrument's years the cycle of 36 goes on
                        {2033, '0'},
                        {2068, 'Z'},
                        {2069, '0'},
                        {1996, 'Z'},
                        {1961, '0'}};
  for (const Case& c : edges) EXPECT_EQ(YearCharacter(c.year), c.c) << c.year;
  // Starts below zero because C++ % gives negative remainders for years before 1997, which must
  // still land in the cycle.
  for (int year = -100; year <= 3000; ++year) {
    const char c = YearCharacter(year);
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << year;
  }
  // Within 1997 to 2032 it is the instrument's own rule: year - 1949, plus 7 above 57.
  for (int year = 1997; year <= 2032; ++year) {
    int v = year - 1949;
    // Skips the seven ASCII characters between '9' and 'A': 2006 gives 57, '9'; 2007 gives 58 + 7
    // = 65, 'A'.
    if (v > 57) v += 7;
    EXPECT_EQ(YearCharacter(year), static_cast<char>(v)) << year;
  }
}

}  // namespace
}  // namespace dz
