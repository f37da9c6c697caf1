/*
 * Checks the sensitivity readjustment from its arithmetic up to the complete dialogue. A typed
 * sensitivity yields five factors and eight alarm thresholds, a typed divider yields the prescaler
 * byte, and the results go into the low half of the configuration image without being sent. The
 * two entries are accepted or refused independently. The firmware version decides the scale of the
 * thresholds, so it is asked for when still unknown, and without it nothing changes.
 */
#include <gtest/gtest.h>

#include "service/readjust.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

TEST(ReadjustFactors, RangeEdgesAndRounding) {
  // The factors fall as s rises. The expected xNew fits 2865600 / s, so 28800 gives 99.5 and 25472
  // gives 112.5, the two ties that pin down the rounding. The rows 18035/18036 and 36071/36072 sit
  // on either side of the limits, and the negative row shows that the sign counts.
  struct Case {
    int32_t s;
    bool inRange;
    int a, b, c, x, xNew;
  } const cases[] = {
      {18035, false, 0, 0, 0, 0, 0},
      {18036, true, 227, 182, 145, 254, 159},
      {26214, true, 156, 125, 100, 175, 109},
      {28800, true, 142, 114, 91, 159, 100},   // 99.5 rounds away from zero
      {25472, true, 161, 129, 103, 180, 113},  // 112.5 rounds up, X exactly 180
      {36071, true, 114, 91, 73, 127, 79},
      {36072, false, 0, 0, 0, 0, 0},
      {-26214, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SensitivityInRange(c.s), c.inRange) << c.s;
    // Factors are asked for only when the sensitivity is in range; refused rows carry zeros as
    // fillers.
    if (!c.inRange) continue;
    const ReadjustFactors f = FactorsFor(c.s);
    EXPECT_EQ(f.a, c.a) << c.s;
    EXPECT_EQ(f.b, c.b) << c.s;
    EXPECT_EQ(f.c, c.c) << c.s;
    EXPECT_EQ(f.x, c.x) << c.s;
    EXPECT_EQ(f.xNew, c.xNew) << c.s;
  }
}

TEST(ReadjustPrescaler, DividerBands) {
  // The expected bytes fit 0xEF plus the base-2 logarithm of the divider, rounded: 5 gives 2.32,
  // so 2 and 0xF1, while 6 gives 2.58, so 3 and 0xF2. Zero has no logarithm and gets 0xF8, the
  // prescaler switched off. The rows mark both ends of the bands.
  struct Case {
    int32_t divider;
    uint8_t byte;
  } const cases[] = {{0, 0xF8},  {1, 0xEF},  {2, 0xF0},   {3, 0xF1},   {5, 0xF1},  {6, 0xF2},
                     {11, 0xF2}, {12, 0xF3}, {22, 0xF3},  {23, 0xF4},  {45, 0xF4}, {46, 0xF5},
                     {90, 0xF5}, {91, 0xF6}, {181, 0xF6}, {182, 0xF7}, {256, 0xF7}};
  for (const Case& c : cases) {
    ASSERT_TRUE(PrescalerByte(c.divider).has_value()) << c.divider;
    EXPECT_EQ(*PrescalerByte(c.divider), c.byte) << c.divider;
  }
  // Beyond the prompt's range the rule would clear the option bits (131072
  // gives 0x00), switch the prescaler off (363) or on again (725 gives 0xF9).
  for (int32_t divider : {-1, -2147483647 - 1, 257, 300, 363, 725, 1448, 131072, 2147483647}) {
    EXPECT_FALSE(PrescalerByte(divider).has_value()) << divider;
  }
}

struct ThresholdCase {
  uint8_t firmware;
  int32_t thresholds[8];
};

TEST(Readjust, TypedFiguresSetTheLowHalfAndThresholds) {
  // For firmware 121 the thresholds are multiples of the typed 26214: level 1 is ten times, level
  // 3 is 2.5 times, and level 6 is a quarter, 6553.5 rounded up to 6554. For 119 level 4 is 262144
  // and not 262140, so one list cannot be had by multiplying the other by ten.
  const ThresholdCase cases[] = {
      {121, {262140, 131070, 65535, 26214, 13107, 6554, 2621, 1311}},
      {119, {2621440, 1310720, 655360, 262144, 131072, 65536, 26214, 13107}},
  };
  for (const ThresholdCase& c : cases) {
    test::TestProgram t;
    EeImage& image = t->data.Image;
    // Neighbouring bytes differ, so a write that lands one place off shows up in the comparison
    // with before.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
    const EeImage before = image;
    t->link.FirmwareVersion = c.firmware;
    // The first entry is the sensitivity, the second the divider. Divider 4 has logarithm 2, which
    // gives 0xF1 in both byte 4 and byte 8.
    t.keyboard.Type("26214\r4\r");
    ReadjustSensitivity(*t);

    EXPECT_EQ(image[5], 0x66);
    EXPECT_EQ(image[6], 0x66);
    EXPECT_EQ(image[9], 156);
    EXPECT_EQ(image[10], 125);
    EXPECT_EQ(image[11], 100);
    EXPECT_EQ(image[12], 175);
    EXPECT_EQ(image[60], 109);
    EXPECT_EQ(image[4], 0xF1);
    EXPECT_EQ(image[8], 0xF1);
    for (int level = 1; level <= 8; ++level) {
      // Thresholds are three bytes each from byte 16 on: level 1 is at 13 + 3 = 16, and level 8 at
      // 37 to 39.
      EXPECT_EQ(Field24(image.data(), 13 + 3 * level), c.thresholds[level - 1])
          << "firmware " << int{c.firmware} << " level " << level;
    }
    // Nothing else in the image moves.
    for (size_t i = 0; i < image.size(); ++i) {
      // Byte 7 lies between written bytes but must keep its value.
      const bool written =
          i == 4 || i == 5 || i == 6 || (i >= 8 && i <= 12) || i == 60 || (i >= 16 && i <= 39);
      if (!written) {
        EXPECT_EQ(image[i], before[i]) << "byte " << i;
      }
    }
    EXPECT_TRUE(t.scripted.sent.empty()) << "the readjust sends nothing";
    EXPECT_NE(t.console.text.find("  100 uSv (10 mR) = (min 18036, max 36071) : 26214\r\n"),
              std::string::npos);
    EXPECT_NE(t.console.text.find("\r\n  prescaler:(min 0, max 256) : 4\r\n"), std::string::npos);
  }
  test::TestProgram t;
  t->link.FirmwareVersion = 121;
  t.keyboard.Type("26214\r0\r");
  ReadjustSensitivity(*t);
  // The threshold is stored high byte first: 262140 is 0x03FFFC.
  EXPECT_EQ(t->data.Image[16], 0x03);
  EXPECT_EQ(t->data.Image[17], 0xFF);
  EXPECT_EQ(t->data.Image[18], 0xFC);
  EXPECT_EQ(t->data.Image[4], 0xF8);
  EXPECT_EQ(t->data.Image[8], 0xF8);
}

TEST(Readjust, RefusedEntriesChangeNothingAndSaySo) {
  // Each row spoils one of the two entries and leaves the other valid, so a refusal must not carry
  // over to the other.
  struct Case {
    const char* keys;
    bool sensitivityRefused;
    bool prescalerKept;
  } const cases[] = {
      {"18035\r2\r", true, false},      {"36072\r2\r", true, false},
      {"abc\r2\r", true, false},      // no number: no entry
      {"26214\r-4\r", false, true},   // a negative divider has no logarithm
      {"26214\r257\r", false, true},  // beyond the range the prompt names
      {"26214\r131072\r", false, true}, {"26214\rzwei\r", false, true},  // no number: no entry
  };
  for (const Case& c : cases) {
    test::TestProgram t;
    EeImage& image = t->data.Image;
    // 0x5A marks a byte as unwritten; the accepted entries store other values in the bytes tested,
    // such as 100 in byte 11 and 0x03 in byte 16.
    image.fill(0x5A);
    t->link.FirmwareVersion = 121;
    t.keyboard.Type(c.keys);
    ReadjustSensitivity(*t);
    const std::string& text = t.console.text;
    EXPECT_EQ(image[11] == 0x5A, c.sensitivityRefused) << c.keys;
    EXPECT_EQ(image[16] == 0x5A && image[5] == 0x5A, c.sensitivityRefused) << c.keys;
    EXPECT_EQ(text.find("osjetljivost nije promijenjena") != std::string::npos,
              c.sensitivityRefused)
        << c.keys;
    EXPECT_EQ(image[4] == 0x5A && image[8] == 0x5A, c.prescalerKept) << c.keys;
    EXPECT_EQ(text.find("prescaler nije promijenjen") != std::string::npos, c.prescalerKept)
        << c.keys;
    if (!c.prescalerKept) {
      // The accepted divider in these rows is 2, with logarithm 1, hence 0xF0.
      EXPECT_EQ(image[8], 0xF0) << c.keys;
    }
  }
}

}  // namespace
}  // namespace dz

namespace dz {
namespace {

TEST(Readjust, AskForAFirmwareVersionNotYetRead) {
  test::SimPort port;  // firmware 126: thresholds in uSv
  test::TestProgram t(&port);
  t.keyboard.Type("26214\r4\r");
  ReadjustSensitivity(*t);
  // The version query is the whole traffic; the new figures stay in the image.
  EXPECT_EQ(port.sent, (std::vector<uint8_t>{'v'}));
  EXPECT_EQ(t->link.FirmwareVersion, 126);
  // The same level 1 threshold as in the list for firmware 121, so 126 uses that scale too.
  EXPECT_EQ(Field24(t->data.Image.data(), 16), 262140);
  EXPECT_NE(t.console.text.find("  Firmware verzija 126\r\n"), std::string::npos);
}

TEST(Readjust, NoVersionNoChange) {
  test::TestProgram t;  // nothing on the line
  t->data.Image.fill(0x5A);
  const EeImage before = t->data.Image;
  t.keyboard.Type("x");  // the key that ends the wait stays for the menu
  ReadjustSensitivity(*t);
  EXPECT_EQ(t->data.Image, before);
  // Version 0 stands for not yet read, so a later call has to ask again.
  EXPECT_EQ(t->link.FirmwareVersion, 0);
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
  EXPECT_NE(t.console.text.find("firmware verzija nije procitana: nista nije promijenjeno"),
            std::string::npos);
}

}  // namespace
}  // namespace dz
