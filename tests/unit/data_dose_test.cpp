/*
 * Checks the conversions between impulse counts and doses, the alarm levels and the radiation
 * source labels. The tests put a byte into the configuration image of a test program and call the
 * function on that program, which takes factor C or the source code from there. The expected
 * numbers follow dose = impulses x C / 262144 in mR, or / 26214 in uSv.
 */
#include <gtest/gtest.h>

#include <limits>

#include "data/dose.h"
#include "reports/dose_units.h"
#include "support/fakes.h"

namespace dz {
namespace {

class Dose : public ::testing::Test {
 protected:
  // C is a single byte, so 0 to 255 is its whole range.
  void SetC(uint8_t c) { t->data.Image[ee::kFactorC] = c; }
  test::TestProgram t;
};

TEST_F(Dose, ConvertsImpulsesInBothUnits) {
  SetC(1);
  EXPECT_DOUBLE_EQ(ImpulsesToMr(*t, 262144), 1.0);
  EXPECT_DOUBLE_EQ(ImpulsesToUsv(*t, 26214), 1.0);
  SetC(100);  // 26214 impulses per 100 uSv
  EXPECT_DOUBLE_EQ(ImpulsesToUsv(*t, 26214), 100.0);
  // 26214 x 100 / 262144 = 9.99985: the two divisors are not exactly ten to one, so neither are
  // the units.
  EXPECT_NEAR(ImpulsesToMr(*t, 26214), 9.99985, 1e-5);
  EXPECT_DOUBLE_EQ(ImpulsesToMr(*t, 0), 0.0);
}

TEST_F(Dose, ConvertsDosesToRoundedImpulses) {
  struct Case {
    uint8_t c;
    bool mr;
    double v;
    int32_t impulses;
  };
  // The inverse, dose x divisor / C: 5 uSv at C = 100 is 5 x 26214 / 100 = 1310.7, so 1311; 5 mR
  // at C = 145 is 9039.4, so 9039.
  const Case cases[] = {
      {100, true, 1000, 2621440}, {100, false, 1000, 262140}, {100, false, 5, 1311},
      {145, false, 5, 904},       {145, true, 5, 9039},       {73, true, 1000, 3591014},
      {100, false, -5, -1311},  // halves and negatives round away from zero
  };
  for (const auto& c : cases) {
    SetC(c.c);
    EXPECT_EQ(c.mr ? MrToImpulses(*t, c.v) : UsvToImpulses(*t, c.v), c.impulses)
        << int(c.c) << " " << c.v;
  }
}

TEST_F(Dose, EveryCountAndFactorGivesTheRightDoseWithoutOverflow) {
  // 16,777,215 x 255 is far beyond the signed 32-bit range.
  SetC(255);
  EXPECT_DOUBLE_EQ(ImpulsesToMr(*t, 16777215), 16777215.0 * 255 / 262144);
  EXPECT_DOUBLE_EQ(ImpulsesToUsv(*t, 16777215), 16777215.0 * 255 / 26214);
  EXPECT_DOUBLE_EQ(ImpulsesToUsv(*t, std::numeric_limits<int32_t>::max()),
                   2147483647.0 * 255 / 26214);
  // A dose whose count leaves the 32-bit range is held at its end.
  SetC(1);
  // Would be about 2.6e14 impulses.
  EXPECT_EQ(MrToImpulses(*t, 1e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(MrToImpulses(*t, -1e9), std::numeric_limits<int32_t>::min());
}

TEST_F(Dose, FactorZeroGivesZeroDosesAndZeroCounts) {
  SetC(0);
  EXPECT_DOUBLE_EQ(ImpulsesToMr(*t, 16777215), 0.0);
  EXPECT_DOUBLE_EQ(ImpulsesToUsv(*t, 1000), 0.0);
  // The inverse divides by C, so zero needs a result of its own.
  EXPECT_EQ(MrToImpulses(*t, 1000), 0);
  EXPECT_EQ(UsvToImpulses(*t, 5), 0);
}

TEST_F(Dose, AlarmLevelTable) {
  // Levels count from 1, hence the shift by one against this list.
  const int16_t expected[] = {1000, 500, 250, 100, 50, 25, 10, 5};
  for (int level = 1; level <= 8; ++level) EXPECT_EQ(kAlarmLevels[level], expected[level - 1]);
}

TEST_F(Dose, SourceLabelNamesEveryCode) {
  // Codes 7 to 10 get the generic text, and from 11 on the code itself is the kV figure, padded to
  // five places.
  const std::pair<uint8_t, const char*> cases[] = {
      {0, "background"},     {1, "Cs137"},         {2, "Heimann 140kV"}, {3, "dijag. rengen"},
      {4, "Co60"},           {5, "air kerma"},     {6, "Hp(10)"},        {7, "kod izvora 7"},
      {10, "kod izvora 10"}, {11, "X-ray   11kV"}, {80, "X-ray   80kV"}, {255, "X-ray  255kV"},
  };
  for (const auto& [k, label] : cases) {
    t->data.Image[ee::kSource] = k;
    EXPECT_EQ(SourceLabel(*t), label) << int(k);
    // The label also stays behind in the program's data, within its length limit.
    EXPECT_EQ(t->data.SourceLabelText, label);
    EXPECT_LE(t->data.SourceLabelText.size(), kSourceLabelMax);
  }
}

TEST_F(Dose, UnlabelledCodeDoesNotRepeatTheLabelBeforeIt) {
  t->data.Image[ee::kSource] = 1;
  EXPECT_EQ(SourceLabel(*t), "Cs137");
  t->data.Image[ee::kSource] = 8;
  EXPECT_EQ(SourceLabel(*t), "kod izvora 8");
}

}  // namespace
}  // namespace dz
