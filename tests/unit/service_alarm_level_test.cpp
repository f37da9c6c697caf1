/*
 * Checks the alarm level list line and the choice of a level by key. Readjusted fills an image
 * with eight thresholds, AlarmLevelLine formats one of them in the firmware's unit, and
 * SelectAlarmLevel shows the list, takes a key and sends the chosen threshold to the instrument.
 */
#include <gtest/gtest.h>

#include "service/alarm_level.h"
#include "support/fakes.h"

namespace dz {
namespace {

// Thresholds of a readjust with C = 100 in uSv, level 1 selected.
void Readjusted(EeImage& image) {
  // 26214 impulses are 100 uSv, so 1000 uSv is 262140 and 25 uSv is 6553.5, rounded to 6554. Each
  // is stored in three bytes, high byte first, from index 16.
  const int32_t thresholds[8] = {262140, 131070, 65535, 26214, 13107, 6554, 2621, 1311};
  image[11] = 100;
  for (int k = 0; k < 8; ++k) {
    image[16 + 3 * k] = static_cast<uint8_t>(thresholds[k] >> 16);
    image[17 + 3 * k] = static_cast<uint8_t>(thresholds[k] >> 8);
    image[18 + 3 * k] = static_cast<uint8_t>(thresholds[k]);
  }
  // The active level counts from 0, so 0 marks PRAG 1.
  image[95] = 0;
}

// Every reply is a two-byte trailer: queue one whenever the line runs dry.
void AnswerTrailers(test::TestProgram& t) {
  t.scripted.onIdle = [&t] { t.scripted.Queue({0x00, 0x00}); };
}

TEST(AlarmLevelLine, FormatInBothUnits) {
  test::TestProgram t;
  Readjusted(t->data.Image);
  t->link.FirmwareVersion = 121;
  EXPECT_EQ(AlarmLevelLine(*t, 0), "=>  PRAG 1: 03FFFC    262140 impulsa       1000 uSv\r\n");
  EXPECT_EQ(AlarmLevelLine(*t, 7), "    PRAG 8: 00051F      1311 impulsa          5 uSv\r\n");

  t->link.FirmwareVersion = 110;
  // 0x280000 is 2621440 impulses, and 2621440 * 100 / 262144 = 1000.00 mR.
  t->data.Image[16] = 0x28;
  t->data.Image[17] = 0x00;
  t->data.Image[18] = 0x00;
  EXPECT_EQ(AlarmLevelLine(*t, 0), "=>  PRAG 1: 280000   2621440 impulsa    1000.00 mR\r\n");

  t->data.Image.fill(0);
  t->data.Image[95] = 9;  // no level: no mark
  EXPECT_EQ(AlarmLevelLine(*t, 0), "    PRAG 1: 000000         0 impulsa       0.00 mR\r\n");
}

TEST(SelectAlarmLevel, KeyEightMakesLevelEightActive) {
  test::TestProgram t;
  Readjusted(t->data.Image);
  t->link.FirmwareVersion = 121;
  AnswerTrailers(t);
  t.keyboard.Type("8");
  SelectAlarmLevel(*t);
  EXPECT_EQ(t->data.Image[95], 7);
  // Each write is s, value, address: threshold 8 is 1311 = 0x00051F, so 00, 05 and 1F go to 0x15,
  // 0x16 and 0x17.
  const std::vector<uint8_t> expected = {'s', 0x00, 0x15, 's', 0x05, 0x16, 's', 0x1F, 0x17};
  EXPECT_EQ(t.scripted.sent, expected);
  EXPECT_NE(t.console.text.find("\r\n\r\n  Odaberi alarm prag (1-8): 8\r\n"), std::string::npos);
  EXPECT_EQ(t.console.text.find("=>"), 2u) << "level 1 was marked in the list";
}

TEST(SelectAlarmLevel, OtherKeysChangeNothing) {
  // 0 and 9 are the neighbours of the valid range 1-8. No trailers are queued because nothing may
  // be sent.
  for (const char* key : {"9", "0", "A", "\x1b"}) {
    test::TestProgram t;
    Readjusted(t->data.Image);
    t.keyboard.Type(key);
    const Key last = SelectAlarmLevel(*t);
    EXPECT_EQ(t->data.Image[95], 0) << key;
    EXPECT_TRUE(t.scripted.sent.empty()) << key;
    EXPECT_TRUE(last.Is(static_cast<uint8_t>(key[0]))) << "the menu sees the key";
  }
}

}  // namespace
}  // namespace dz
