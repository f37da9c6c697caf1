// The byte-trace line: written and read the same way by the program's trace,
// the simulator's log and the tests' transcripts and session files.
#include <gtest/gtest.h>

#include "text/line_record.h"

namespace dz {
namespace {

using Kind = LineRecord::Kind;

TEST(LineRecordTest, GoldenLinesReadAndWriteBackTheSame) {
  const struct {
    const char* line;
    const char* port;
    Kind kind;
    // Events carry no byte, so 0 is expected for them.
    uint8_t byte;
    const char* note;
  } cases[] = {
      {"2026-12-22 09:05:03.123456 COM1 TX 61", "COM1", Kind::kSent, 0x61, ""},
      {"2026-12-22 09:05:03.123457 COM2 RX 00", "COM2", Kind::kReceived, 0x00, ""},
      {"2026-12-22 09:05:03.000001 SIM RX 6F dropped", "SIM", Kind::kReceived, 0x6F, "dropped"},
      {"2026-12-22 09:05:03.000002 SIM RX 2B corrupted 6F", "SIM", Kind::kReceived, 0x2B,
       "corrupted 6F"},
      {"2026-12-22 09:05:03.999999 COM1 -- open failed: No such file or directory", "COM1",
       Kind::kEvent, 0, "open failed: No such file or directory"},
      {"2026-12-22 23:59:59.000000 SIM -- device /dev/pts/7", "SIM", Kind::kEvent, 0,
       "device /dev/pts/7"},
  };
  for (const auto& c : cases) {
    LineRecord r;
    ASSERT_TRUE(ParseLineRecord(c.line, r)) << c.line;
    // The stamp is the first 26 characters: 10 for the date, a blank, and 15 for the time with its
    // microseconds.
    EXPECT_EQ(r.stamp, std::string(c.line).substr(0, 26)) << c.line;
    EXPECT_EQ(r.port, c.port) << c.line;
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.byte, c.byte) << c.line;
    EXPECT_EQ(r.note, c.note) << c.line;
    // Writing the parsed record must give back the very same line, so no field may be lost or
    // changed in reading.
    EXPECT_EQ(FormatLineRecord(r), c.line);
  }
  LineRecord r;
  // Reading is more lenient than writing: small hex digits and a line end are accepted. This line
  // is kept out of the table because it would not be written back the same.
  ASSERT_TRUE(ParseLineRecord("2026-12-22 09:05:03.123456 COM1 RX fe\r\n", r));
  EXPECT_EQ(r.byte, 0xFE);
}

TEST(LineRecordTest, OtherLinesAreNotRecords) {
  LineRecord r;
  // All refused lines share this record, so the preset port shows at the end whether any of them
  // wrote to it before failing.
  r.port = "kept";
  for (const char* line :
       {"", "# a comment", "2026-12-22 09:05:03.123456 COM1", "2026-12-22 09:05:03.123456 COM1 TX",
        "2026-12-22 09:05:03.123456 COM1 TX 6", "2026-12-22 09:05:03.123456 COM1 TX 6G",
        "2026-12-22 09:05:03 COM1 TX 61", "0.250000 out 6F",
        "2026-12-22 09:05:03.123456 COM1 XX 61"}) {
    EXPECT_FALSE(ParseLineRecord(line, r)) << line;
  }
  EXPECT_EQ(r.port, "kept");
}

TEST(LineRecordTest, StampHasMicroseconds) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  // The microseconds are padded to six digits; without that, 42 would read as a larger fraction.
  EXPECT_EQ(LineStamp(t, 42), "2026-12-22 09:05:03.000042");
}

}  // namespace
}  // namespace dz
