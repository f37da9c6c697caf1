/*
 * Byte-for-byte checks of the functions that format a single line: ReportLine for the report,
 * DataRecordLine and CalibrationLine for the data file, HexDumpLine for the dump. ReportLine also
 * depends on firmware, factor C and start time, so its cases each set up a fresh TestProgram. The
 * other three work from their arguments alone.
 */
#include <gtest/gtest.h>

#include "data/kex_file.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/hex_dump.h"
#include "support/fakes.h"

namespace dz {
namespace {

// Bytes 0-1 hold the hour offset, high byte first, 2 and 3 the minutes and seconds, 4-6 the
// impulses, 7 the seconds column.
EventRecord Record(std::array<uint8_t, 8> bytes) {
  EventRecord r;
  r.bytes = bytes;
  return r;
}

TEST(ReportLine, BothFirmwareUnitsByteForByte) {
  struct Case {
    uint8_t firmware;
    std::array<uint8_t, 8> bytes;
    StartTime start;
    const char* line;
  };
  // First case: 09:05:03 plus 2 h 58 min 59 s gives 12:04:02, and 0x000400 is 1024 impulses. With
  // C = 100 the dose is 1024 * 100 / 26214 = 3.9 uSv. The older unit divides by 262144 instead,
  // giving 0.39.
  const Case cases[] = {
      {126,
       {0x00, 0x02, 0x3A, 0x3B, 0x00, 0x04, 0x00, 0x00},
       {111, 8, 7, 9, 5, 3},
       "07.08.11.  12:04:02   0 sec      1024 impulsa        3.9 uSv"},
      {119,
       {0x00, 0x02, 0x3A, 0x3B, 0x00, 0x04, 0x00, 0x00},
       {111, 8, 7, 9, 5, 3},
       "07.08.11.  12:04:02   0 sec      1024 impulsa       0.39 uGy/10"},
      // A special record with the largest total the instrument holds.
      {120,
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xB4},
       {111, 8, 7, 9, 5, 3},
       "07.08.11.  09:05:03 180 sec  16777215 impulsa    64001.0 uSv"},
      {100,
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x05},
       {111, 8, 7, 9, 5, 3},
       "07.08.11.  09:05:03   5 sec  16777215 impulsa    6400.00 uGy/10"},
      // No calendar month to count in: the date is shown as unknown, in its columns.
      {126,
       {0x00, 0x02, 0x3A, 0x3B, 0x00, 0x04, 0x00, 0x00},
       {111, 13, 7, 9, 5, 3},
       "??.??.??.  12:04:02   0 sec      1024 impulsa        3.9 uSv"},
  };
  for (const Case& c : cases) {
    test::TestProgram t;
    t->link.FirmwareVersion = c.firmware;
    t->data.Image[ee::kFactorC] = 100;
    t->data.Start = c.start;
    EXPECT_EQ(ReportLine(*t, Record(c.bytes)), c.line) << int{c.firmware};
  }
}

TEST(DataFileLines, RecordAndCalibration) {
  EXPECT_EQ(kex::DataRecordLine(1, Record({0x00, 0x02, 0x3A, 0x3B, 0x00, 0x04, 0x00, 0x00})),
            "  1:     2 58 59     1024   0");
  // A four-digit number outgrows its three columns and shifts the rest of the line by one.
  EXPECT_EQ(kex::DataRecordLine(4064, Record({0x7F, 0xFF, 0x3B, 0x3B, 0xFF, 0xFF, 0xFF, 0xFF})),
            "4064: 32767 59 59 16777215 255");
  // The file format carries the hour offset as a signed 16-bit number.
  EXPECT_EQ(kex::DataRecordLine(12, Record({0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})),
            " 12:-32768  0  0        0   0");

  EeImage ee{};
  ee[ee::kRefSensitivity] = 0x66;  // 26214
  ee[ee::kRefSensitivity + 1] = 0x66;
  // The low three bits n of a prescaler byte mean a divider of 2^(n+1), so 0xF1 gives 4 and 0x07
  // gives 256. Bit 3 switches it off, so 0xF8 gives 1.
  ee[ee::kRefPrescaler] = 0xF1;
  ee[ee::kSource] = 1;
  ee[ee::kAdjSensitivity] = 0x66;
  ee[ee::kAdjSensitivity + 1] = 0x66;
  ee[ee::kAdjPrescaler] = 0xF8;
  EXPECT_EQ(kex::CalibrationLine(ee), "  Osjetljivost: 26214   4   1   26214   1");
  ee[ee::kRefSensitivity] = 0xFF;  // 65535, unsigned
  ee[ee::kRefSensitivity + 1] = 0xFF;
  ee[ee::kRefPrescaler] = 0x07;
  ee[ee::kSource] = 255;
  ee[ee::kAdjSensitivity] = 0x00;
  ee[ee::kAdjSensitivity + 1] = 0x00;
  ee[ee::kAdjPrescaler] = 0xF0;
  EXPECT_EQ(kex::CalibrationLine(ee), "  Osjetljivost: 65535 256 255       0   2");
}

TEST(HexDumpLines, EightBytesInUpperCaseHex) {
  EXPECT_EQ(HexDumpLine(1, Record({0x00, 0x02, 0x3A, 0x3B, 0x00, 0x04, 0x00, 0x00})),
            "  1: 00 02 3A 3B 00 04 00 00");
  const std::string last =
      HexDumpLine(992, Record({0xFF, 0xAB, 0xCD, 0xEF, 0x10, 0x09, 0xA0, 0x0A}));
  EXPECT_EQ(last, "992: FF AB CD EF 10 09 A0 0A");
  // Number and colon take 4 characters, each byte 3: 4 + 8 * 3 = 28.
  EXPECT_EQ(last.size(), 28u);
}

}  // namespace
}  // namespace dz
