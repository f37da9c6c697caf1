/*
 * Checks the calibration screen, which is built from the EEPROM image and the firmware version
 * without asking the instrument. CalibrationText returns the block as a string, ShowCalibration
 * puts it on the console, and PrescalerText words a single divider byte. The firmware version
 * decides the unit, the impulses per threshold and the byte that factX comes from.
 */
#include <gtest/gtest.h>

#include "service/calibration_view.h"
#include "support/fakes.h"

namespace dz {
namespace {

// An image after a readjust with S = 26214 and divider 4 on a Co60 source.
void Calibrated(EeImage& image) {
  // The stored thresholds from index 16 on stay zero, yet the view lists eight non-zero ones: it
  // calculates them from factor C at index 11.
  image.fill(0);
  image[0] = 0xF0;
  image[1] = 0x66;
  image[2] = 0x66;
  image[7] = 4;
  image[8] = 0xF1;
  image[9] = 156;
  image[10] = 125;
  image[11] = 100;
  // factX has two places: firmware 119 shows this byte, 175 = AF, while 121 shows index 60, 109 =
  // 6D.
  image[12] = 175;
  // Bit 5 of this byte is the x2 switch; 0xA0 has it set.
  image[42] = 0xA0;
  image[60] = 109;
}

TEST(CalibrationView, LinesInMicrosievert) {
  test::TestProgram t;
  Calibrated(t->data.Image);
  t->link.FirmwareVersion = 121;
  ShowCalibration(*t);
  EXPECT_EQ(t.console.log.substr(0, 3), "{7}");
  // The first sensitivity is the stored 0x6666 = 26214; the second is 2621440 / C, here 26214.40.
  // The uSv thresholds scale the whole number 26214, so PRAG1 is 10 * 26214 = 262140.
  EXPECT_EQ(t.console.text,
            "\r\n"
            "C60 osjetljivost\r\n"
            "  100uSv (10 mR) = 26214 impulsa   Prescaler: /2\r\n"
            "\r\n"
            "Instrument je podesen na Co60\r\n"
            "  100uSv (10 mR) = 26214.40 impulsa   Prescaler: /4       x2 ON\r\n"
            "  Option: F1  factA: 9C  factB: 7D  factC: 64  factX: 6D\r\n"
            "\r\n"
            "  PRAG1: 1000 uSv    262140   03FFFC\r\n"
            "  PRAG2:  500 uSv    131070   01FFFE\r\n"
            "  PRAG3:  250 uSv     65535   00FFFF\r\n"
            "  PRAG4:  100 uSv     26214   006666\r\n"
            "  PRAG5:   50 uSv     13107   003333\r\n"
            "  PRAG6:   25 uSv      6554   00199A\r\n"
            "  PRAG7:   10 uSv      2621   000A3D\r\n"
            "  PRAG8:    5 uSv      1311   00051F\r\n");
  EXPECT_TRUE(t.scripted.sent.empty());
}

TEST(CalibrationView, LinesInTheOlderUnit) {
  test::TestProgram t;
  Calibrated(t->data.Image);
  t->data.Image[0] = 0xF8;
  t->data.Image[42] = 0xDF;  // bit 5 clear: no x2
  t->link.FirmwareVersion = 119;
  const std::string text = CalibrationText(*t);
  EXPECT_NE(text.find("  100uSv (10 mR) = 26214 impulsa   Prescaler: off\r\n"), std::string::npos);
  EXPECT_NE(text.find("  100uSv (10 mR) = 26214.40 impulsa   Prescaler: /4\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("  factX: AF\r\n"), std::string::npos);
  // The older unit scales the unrounded 2621440 / C, so 1000 mR is 2621440 and 25 mR is 65536,
  // while 10 mR drops the fraction of 26214.4.
  EXPECT_NE(text.find("  PRAG1: 1000 mR   2621440   280000\r\n"
                      "  PRAG2:  500 mR   1310720   140000\r\n"
                      "  PRAG3:  250 mR    655360   0A0000\r\n"
                      "  PRAG4:  100 mR    262144   040000\r\n"
                      "  PRAG5:   50 mR    131072   020000\r\n"
                      "  PRAG6:   25 mR     65536   010000\r\n"
                      "  PRAG7:   10 mR     26214   006666\r\n"
                      "  PRAG8:    5 mR     13107   003333\r\n"),
            std::string::npos)
      << text;
}

TEST(CalibrationView, PrescalerAndSensitivityEdges) {
  struct Case {
    uint8_t byte;
    const char* text;
  } const prescalers[] = {
      {0xF8, "off"}, {0xF0, "/2"}, {0xF7, "/256"}, {0x07, "/256"}, {0xEF, "off"}};
  for (const Case& c : prescalers) EXPECT_EQ(PrescalerText(c.byte), c.text) << int{c.byte};

  struct Sensitivity {
    uint8_t c;
    const char* line;
  } const sensitivities[] = {{73, "  100uSv (10 mR) = 35910.14 impulsa"},
                             {145, "  100uSv (10 mR) = 18078.90 impulsa"},
                             {1, "  100uSv (10 mR) = 2621440.00 impulsa"}};
  for (const Sensitivity& s : sensitivities) {
    test::TestProgram t;
    t->data.Image[11] = s.c;
    EXPECT_NE(CalibrationText(*t).find(s.line), std::string::npos) << int{s.c};
  }
}

TEST(CalibrationView, FactorZeroIsShownAsUndefined) {
  // C = 0 would be a division by zero, so words replace both the sensitivity and the thresholds.
  // The prescaler is still shown, as it does not depend on C.
  test::TestProgram t;  // an image never read: all zeros
  t->link.FirmwareVersion = 121;
  const std::string text = CalibrationText(*t);
  EXPECT_NE(text.find("  100uSv (10 mR) = nedefinirano (factC = 0)   Prescaler: /2\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  PRAG1: 1000 uSv nedefinirano (factC = 0)\r\n"), std::string::npos);
  EXPECT_NE(text.find("  PRAG8:    5 uSv nedefinirano (factC = 0)\r\n"), std::string::npos);
  // A floating-point division by zero would print as inf.
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

}  // namespace
}  // namespace dz
