// The small pieces of the Windows platform layer: port device names, the
// tone's wave, and the system's words for an error.
#include <gtest/gtest.h>

#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_tone.h"

namespace dz {
namespace {

TEST(ComDeviceName, PortNamesBecomeDeviceNames) {
  EXPECT_EQ(ComDeviceName("COM1"), L"\\\\.\\COM1");
  EXPECT_EQ(ComDeviceName("COM12"), L"\\\\.\\COM12");
  EXPECT_EQ(ComDeviceName("\\\\.\\COM7"), L"\\\\.\\COM7");
}

TEST(SquareWave, WholePeriodsAtTheFrequency) {
  for (int hz : {200, 440, 1000, 3001}) {
    const std::vector<uint8_t> wave = SquareWave(hz, 22050, 100);
    ASSERT_FALSE(wave.empty()) << hz;
    int rises = 0;
    for (size_t i = 1; i < wave.size(); ++i) rises += wave[i] > wave[i - 1];
    // The loop joins low to high: one rise a period, the last at the join.
    EXPECT_EQ(wave.front() > 128, true) << hz;
    EXPECT_EQ(wave.back() < 128, true) << hz << ": the loop would join with a step";
    EXPECT_NEAR(rises + 1, hz / 10, 1) << hz;
  }
  EXPECT_TRUE(SquareWave(0, 22050, 100).empty());
}

TEST(SystemMessage, NamesTheErrorInWords) {
  EXPECT_NE(SystemMessage(ERROR_FILE_NOT_FOUND).find_first_not_of(" "), std::string::npos);
  EXPECT_NE(SystemMessage(ERROR_FILE_NOT_FOUND).back(), '.');
  EXPECT_NE(SystemMessage(ERROR_FILE_NOT_FOUND).back(), '\n');
  EXPECT_EQ(SystemMessage(0x2FFFFFFF), "error " + std::to_string(0x2FFFFFFF));
}

TEST(Utf16, RoundTripsCroatianLetters) {
  const std::string text = "\xC4\x8D\xC4\x87\xC4\x91\xC5\xA1\xC5\xBE";  // čćđšž
  EXPECT_EQ(Widen(text), L"\u010D\u0107\u0111\u0161\u017E");
  EXPECT_EQ(Narrow(Widen(text)), text);
}

}  // namespace
}  // namespace dz
