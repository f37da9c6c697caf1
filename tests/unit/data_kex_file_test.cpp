// The data file both ways: what the program writes in a .KEX, the reader
// gives back field for field, in both units, for every byte a user name can
// hold, and for numbers, counts and records at the ends of their ranges.
#include <gtest/gtest.h>

#include <string>

#include "data/dose.h"
#include "data/firmware.h"
#include "data/kex_file.h"
#include "report_fixture.h"
#include "reports/data_file.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr uint8_t kOlderUnitFirmware = 100;  // mR
constexpr uint8_t kUsvFirmware = 126;

class KexRoundTrip : public test::ReportTest {
 protected:
  void SetName(const std::string& bytes) {
    ASSERT_EQ(bytes.size(), size_t{ee::kUserNameLength});
    for (int i = 0; i < ee::kUserNameLength; ++i)
      t->data.Image[ee::kUserName + i] = static_cast<uint8_t>(bytes[i]);
  }

  void SetNumber(uint16_t n) {
    t->data.Image[ee::kDosimeterNumber] = static_cast<uint8_t>(n >> 8);
    t->data.Image[ee::kDosimeterNumber + 1] = static_cast<uint8_t>(n);
  }

  // Writes the data file as the H key does and reads it back.
  kex::File WriteAndRead() {
    EXPECT_TRUE(WriteDataFile(*t));
    std::string written;
    for (const std::string& name : Names())
      if (name.ends_with(".KEX")) written = Saved(name);
    kex::File file;
    kex::Diagnostic error;
    EXPECT_TRUE(kex::ReadFile(written, file, error)) << error.line << ": " << error.text;
    t.outputs.files.files.clear();
    return file;
  }

  // Every field the reader gives against what the program held when it wrote.
  void ExpectWhatWasWritten(const kex::File& f) {
    const EeImage& ee = t->data.Image;
    const bool older = ProfileOf(t->link.FirmwareVersion).oldUnit;
    const kex::Summary& s = f.summary;
    EXPECT_EQ(s.dosimeter, DosimeterNumber(ee));
    EXPECT_EQ(s.userBytes,
              std::string(reinterpret_cast<const char*>(&ee[ee::kUserName]), ee::kUserNameLength));
    EXPECT_EQ(s.start, StartTimeOf(ee));
    const DateTime& now = t->ClockNow;
    EXPECT_EQ((std::array{s.readOut.day, s.readOut.month, s.readOut.year, s.readOut.hour,
                          s.readOut.minute, s.readOut.second}),
              (std::array{now.day, now.month, now.year, now.hour, now.minute, now.second}));
    EXPECT_EQ(s.source, SourceLabelFor(ee[ee::kSource]).substr(0, kSourceLabelMax));
    EXPECT_EQ(s.unit, older ? kex::Unit::Mr : kex::Unit::Usv);
    const int32_t total =
        ram[ram::kTotalDose] << 16 | ram[ram::kTotalDose + 1] << 8 | ram[ram::kTotalDose + 2];
    EXPECT_EQ(s.totalImpulses, total);
    const std::string dose = older ? FormatReal(ImpulsesToMr(FactorC(ee), total), 0, 2)
                                   : FormatReal(ImpulsesToUsv(FactorC(ee), total), 0, 1);
    EXPECT_EQ(s.doseText, dose);
    EXPECT_EQ(s.keepsRecords, KeepsEventRecords(ee));
    if (s.keepsRecords) {
      EXPECT_EQ(s.storedRecords, StoredRecordCount(ee));
      EXPECT_EQ(s.deviceCounter, FormatInt(RecordCountFromPointer(ram[ram::kEventPointer],
                                                                  ram[ram::kEventPointer + 1])));
    }

    const kex::Calibration& c = f.calibration;
    EXPECT_EQ(c.refSensitivity, Field16(ee.data(), ee::kRefSensitivity));
    EXPECT_EQ(c.refDivider, PrescalerDivider(ee[ee::kRefPrescaler]));
    EXPECT_EQ(c.source, ee[ee::kSource]);
    EXPECT_EQ(c.adjSensitivity, Field16(ee.data(), ee::kAdjSensitivity));
    EXPECT_EQ(c.adjDivider, PrescalerDivider(ee[ee::kAdjPrescaler]));

    const int count = t->data.EventCount < kMaxEventRecords ? t->data.EventCount : kMaxEventRecords;
    ASSERT_EQ(f.records.size(), size_t(count));
    for (int i = 1; i <= count; ++i) {
      const kex::RecordLine& r = f.records[i - 1];
      EXPECT_EQ(r.number, i);
      EXPECT_EQ(r.Record().bytes, t->data.Log.At(i).bytes) << "record " << i;
    }
  }
};

TEST_F(KexRoundTrip, BothUnitsAndEveryByteOfAUserName) {
  for (const uint8_t firmware : {kOlderUnitFirmware, kUsvFirmware}) {
    // Sixteen names hold the 256 byte values between them: control bytes,
    // line ends, the DOS end-of-file mark and the code page's letters.
    for (int first = 0; first < 256; first += ee::kUserNameLength) {
      LoadSample(firmware, 40);
      std::string name;
      for (int b = first; b < first + ee::kUserNameLength; ++b) name += static_cast<char>(b);
      SetName(name);
      SCOPED_TRACE("firmware " + std::to_string(firmware) + ", bytes from " +
                   std::to_string(first));
      ExpectWhatWasWritten(WriteAndRead());
    }
  }
}

TEST_F(KexRoundTrip, NumbersCountsAndRecordsAtTheEndsOfTheirRanges) {
  for (const uint8_t firmware : {kOlderUnitFirmware, kUsvFirmware}) {
    for (const uint16_t number :
         {uint16_t{0}, uint16_t{1}, uint16_t{32767}, uint16_t{32768}, uint16_t{65535}}) {
      LoadSample(firmware, kMaxEventRecords);
      SetNumber(number);
      // Hours at the signed 16-bit ends, the largest 24-bit total, every kind.
      t->data.Log.At(1).bytes = {0x80, 0x00, 0, 0, 0, 0, 0, 0};
      t->data.Log.At(2).bytes = {0x7F, 0xFF, 59, 59, 0xFF, 0xFF, 0xFF, 0xFF};
      t->data.Log.At(3).bytes = {0xFF, 0xFF, 0, 1, 0x00, 0x00, 0x01, 30};
      SCOPED_TRACE("firmware " + std::to_string(firmware) + ", dosimeter " +
                   std::to_string(number));
      ExpectWhatWasWritten(WriteAndRead());
    }
  }
}

TEST_F(KexRoundTrip, NoRecordsAndAStandaloneInstrument) {
  for (const uint8_t firmware : {kOlderUnitFirmware, kUsvFirmware}) {
    LoadSample(firmware, 0);
    SCOPED_TRACE("firmware " + std::to_string(firmware));
    ExpectWhatWasWritten(WriteAndRead());
    t->data.Image[ee::kFlags] &= 0x7F;  // keeps no event records
    ExpectWhatWasWritten(WriteAndRead());
  }
}

}  // namespace
}  // namespace dz
