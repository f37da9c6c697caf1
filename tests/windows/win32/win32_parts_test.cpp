// The small pieces of the Windows platform layer: port device names, the
// tone's wave, and the system's words for an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_tone.h"
#include "text/line_record.h"

namespace dz {
namespace {

TEST(ComDeviceName, PortNamesBecomeDeviceNames) {
  EXPECT_EQ(ComDeviceName("COM1"), L"\\\\.\\COM1");
  EXPECT_EQ(ComDeviceName("COM12"), L"\\\\.\\COM12");
  EXPECT_EQ(ComDeviceName("\\\\.\\COM7"), L"\\\\.\\COM7");
}

// The last argument is the length in milliseconds: 440 Hz for 100 ms is 44 periods, seen as 43
// rises inside the buffer and one where the loop joins.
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
  // A frequency of zero has no period to build from, so the result is no samples at all.
  EXPECT_TRUE(SquareWave(0, 22050, 100).empty());
}

TEST(SystemMessage, NamesTheErrorInWords) {
  EXPECT_NE(SystemMessage(ERROR_FILE_NOT_FOUND).find_first_not_of(" "), std::string::npos);
  // The system's own texts usually end in a full stop and a line break, which must be trimmed for
  // use inside a longer line.
  EXPECT_NE(SystemMessage(ERROR_FILE_NOT_FOUND).back(), '.');
  EXPECT_NE(SystemMessage(ERROR_FILE_NOT_FOUND).back(), '\n');
  // A code without a system text falls back to its decimal number, here "error 805306367".
  EXPECT_EQ(SystemMessage(0x2FFFFFFF), "error " + std::to_string(0x2FFFFFFF));
}

TEST(Utf16, RoundTripsCroatianLetters) {
  // Five letters of two UTF-8 bytes each: ten bytes become five UTF-16 units and must come back
  // unchanged.
  const std::string text = "\xC4\x8D\xC4\x87\xC4\x91\xC5\xA1\xC5\xBE";  // čćđšž
  EXPECT_EQ(Widen(text), L"\u010D\u0107\u0111\u0161\u017E");
  EXPECT_EQ(Narrow(Widen(text)), text);
}

TEST(Win32LineTrace, WritesTheByteTraceLinesOfLinux) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("dz-trace-" + std::to_string(GetCurrentProcessId()) + ".txt");
  std::filesystem::remove(path);
  {
    // The inner block destroys the trace before the file is read back.
    Win32LineTrace trace(path.string());
    ASSERT_TRUE(trace.ok());
    trace.Byte(0, "TX", 0x61);
    trace.Byte(1, "RX", 0x0A);
    trace.Event(0, "open COM7");
  }
  // Text mode would turn CR LF into LF on reading and hide the very carriage return the loop looks
  // for.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<LineRecord> records;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.find('\r'), std::string::npos) << "lines end with a line feed alone";
    LineRecord r;
    ASSERT_TRUE(ParseLineRecord(line, r)) << line;
    EXPECT_EQ(r.stamp.size(), std::string("2026-12-22 09:05:03.123456").size()) << line;
    records.push_back(r);
  }
  // Windows normally refuses to delete a file that is still open, so the stream is closed first.
  in.close();
  std::filesystem::remove(path);
  ASSERT_EQ(records.size(), 3u);
  // Ports are numbered from 0 in the calls but named from 1 in the records.
  EXPECT_EQ(records[0].port, "COM1");
  EXPECT_EQ(records[0].kind, LineRecord::Kind::kSent);
  EXPECT_EQ(records[0].byte, 0x61);
  EXPECT_EQ(records[1].port, "COM2");
  EXPECT_EQ(records[1].kind, LineRecord::Kind::kReceived);
  // This byte is itself a line feed; written raw it would split its record in two.
  EXPECT_EQ(records[1].byte, 0x0A);
  EXPECT_EQ(records[2].kind, LineRecord::Kind::kEvent);
  EXPECT_EQ(records[2].note, "open COM7");
}

}  // namespace
}  // namespace dz
