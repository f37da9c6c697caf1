#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "link/summary_read.h"
#include "reports/summary.h"
#include "support/fakes.h"

namespace dz {
namespace {

class Summary : public ::testing::Test {
 protected:
  Summary() { Prepare(t); }

  // The instrument of every test: 1234, Ivo Ivic, firmware 126.
  static void Prepare(test::TestProgram& t) {
    EeImage& ee = t->data.Image;
    ee[ee::kDosimeterNumber] = 0x04;  // 1234
    ee[ee::kDosimeterNumber + 1] = 0xD2;
    const std::string name = "Ivo Ivic        ";
    for (int i = 0; i < 16; ++i) ee[ee::kUserName + i] = static_cast<uint8_t>(name[i]);
    const uint8_t start[6] = {111, 8, 7, 9, 5, 3};  // 7.8.2011. 09:05:03
    for (int i = 0; i < 6; ++i) ee[ee::kStartTime + i] = start[i];
    ee[ee::kSource] = 1;
    ee[ee::kFactorC] = 100;
    ee[ee::kFlags] = 0x80;
    ee[ee::kEventPointer] = 0x01;
    ee[ee::kEventPointer + 1] = 0x10;  // 2 records stored
    t->ClockNow = DateTime{2024, 3, 5, 2, 14, 0, 7, 9, 0};
    t->link.FirmwareVersion = 126;
  }

  // One pass of the five RAM reads, each answered with the value and the
  // reply trailer.
  static void QueuePass(test::TestProgram& t, uint8_t ptrHigh, uint8_t ptrLow, int32_t total) {
    const uint8_t values[5] = {ptrHigh, ptrLow, static_cast<uint8_t>(total >> 16),
                               static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)};
    for (uint8_t v : values) t.scripted.Queue({v, 0x00, 0x00});
  }
  // The two passes that agree, for a summary of a connection of its own.
  void QueueRam(uint8_t ptrHigh, uint8_t ptrLow, int32_t total) {
    ForgetSummaryValues(*t);
    QueuePass(t, ptrHigh, ptrLow, total);
    QueuePass(t, ptrHigh, ptrLow, total);
  }

  std::string Show(uint8_t fw) {
    t->link.FirmwareVersion = fw;
    QueueRam(0x01, 0x00, 0);
    t.console.Clear();
    ShowInfo(*t);
    return t.console.text;
  }

  // The summary in `mode` to a file; returns the file, leaves the console in t.console.
  std::string ToFile(int mode) {
    EXPECT_TRUE(t->ReportFile.Open("OUT.TXT"));
    t->reports.HeaderMode = static_cast<ReportHeader>(mode);
    WriteSummary(*t);
    EXPECT_TRUE(t->ReportFile.Close());
    return t.outputs.files.files["OUT.TXT"];
  }

  test::TestProgram t;
};

// The block comes from the image, the firmware, the clock and the values
// alone: nothing is asked of the instrument (no reply is queued).
TEST_F(Summary, RendersFromPlainValuesWithoutTheInstrument) {
  ASSERT_TRUE(t->ReportFile.Open("OUT.TXT"));
  t->reports.HeaderMode = ReportHeader::DataFile;
  RenderSummary(*t, SummaryValues{0x01, 0x08, 0x012345, false});
  EXPECT_TRUE(t->ReportFile.Close());
  EXPECT_TRUE(t.scripted.sent.empty());
  EXPECT_EQ(t.outputs.files.files["OUT.TXT"],
            "\r\n"
            "  Dozimetar broj: 1234\r\n"
            "  Korisnik: Ivo Ivic        \r\n"
            "  Startno vrijeme   : 7.8.2011. 09:05:03\r\n"
            "  Vrijeme ocitavanja: 5.3.2024. 14:07:09\r\n"
            "  Instrument je podesen na Cs137\r\n"
            "  ukupna doza:     284.4 uSv       74565 impulsa\r\n"
            "  2 zapisa u memoriji  Brojac: 1\r\n");
  EXPECT_EQ(t->data.Start, (StartTime{111, 8, 7, 9, 5, 3}));

  // Values a key cut short: the file is abandoned, the console says why.
  t.console.Clear();
  ASSERT_TRUE(t->ReportFile.Open("CUT.TXT"));
  RenderSummary(*t, SummaryValues{0x01, 0x08, 0, true});
  EXPECT_FALSE(t->ReportFile.Close());
  EXPECT_EQ(t.outputs.files.files.count("CUT.TXT"), 0u);
  EXPECT_NE(t.console.text.find("transfer aborted\r\n"), std::string::npos);
  EXPECT_TRUE(t.scripted.sent.empty());
}

TEST_F(Summary, ScreenBlockAsTheOperatorSeesIt) {
  QueueRam(0x01, 0x08, 0x012345);
  ShowInfo(*t);
  EXPECT_EQ(t.console.text,
            " \r\n"
            "  Dozimetar broj: 1234                     FW code: 126\r\n"
            "  Korisnik: Ivo Ivic        \r\n"
            "  Startno vrijeme   : 7.8.2011. 09:05:03\r\n"
            "  Vrijeme ocitavanja: 5.3.2024. 14:07:09\r\n"
            "  Instrument je podesen na Cs137\r\n"
            "  ukupna doza:     284.4 uSv       74565 impulsa\r\n"
            "  2 zapisa u memoriji  Brojac: 1\r\n");
  EXPECT_EQ(t.console.log.substr(0, 4), "{7} ");
  // g 0x75, g 0x76, then the total dose high to low; a second pass that agrees.
  const std::vector<uint8_t> pass = {'g', 0x75, 'g', 0x76, 'g', 0x38, 'g', 0x39, 'g', 0x3A};
  std::vector<uint8_t> twice = pass;
  twice.insert(twice.end(), pass.begin(), pass.end());
  EXPECT_EQ(t.scripted.sent, twice);
  EXPECT_FALSE(t->ReportFile.IsOpen());
  EXPECT_EQ(t->reports.HeaderMode, ReportHeader::Screen);
}

TEST_F(Summary, FirmwareWarningsOnTheScreen) {
  const std::string kFirmware = "  Zastarjeli PX firmware - kontaktiraj TORVA d.o.o.\r\n";
  const std::string kSoftware = "zastarjeli KEX3 software - posjeti \r\n";
  struct Case {
    uint8_t fw;
    bool firmware, software;
  };
  const Case cases[] = {
      {100, true, false}, {108, true, false},  {109, false, false}, {110, false, true},
      {111, true, false}, {115, true, false},  {118, true, true},   {119, true, true},
      {120, true, false}, {125, true, false},  {126, false, false}, {127, false, true},
      {129, false, true}, {130, false, false}, {131, false, true},  {255, false, true},
  };
  for (const auto& c : cases) {
    const std::string text = Show(c.fw);
    EXPECT_EQ(text.find(kFirmware) != std::string::npos, c.firmware) << int(c.fw);
    EXPECT_EQ(text.find(kSoftware) != std::string::npos, c.software) << int(c.fw);
  }
  // Both warnings come after the number line, the firmware one first.
  const std::string text = Show(118);
  EXPECT_LT(text.find("FW code: 118\r\n"), text.find(kFirmware));
  EXPECT_LT(text.find(kFirmware), text.find(kSoftware));
  EXPECT_LT(text.find(kSoftware), text.find("  Korisnik: "));
}

TEST_F(Summary, SoftwareWarningNamesTheMakersAddressFromTheSettings) {
  t.settings.makerWebAddress = "www.example.hr";
  EXPECT_NE(Show(110).find("zastarjeli KEX3 software - posjeti www.example.hr\r\n"),
            std::string::npos);
}

TEST_F(Summary, DoseLineByFirmwareAndMode) {
  struct Case {
    uint8_t fw;
    int mode;
    int32_t total;
    const char* line;
  };
  // C = 100: 26214 impulses are 9.99985 in the older unit and 100 uSv.
  const Case cases[] = {
      {126, 2, 0, "  ukupna doza:       0.0 uSv           0 impulsa\r\n"},
      {126, 0, 26214, "  ukupna doza:     100.0 uSv       26214 impulsa\r\n"},
      {119, 2, 26214, "  ukupna doza:     10.00 uGy/10    26214 impulsa\r\n"},
      {119, 1, 26214, "  ukupna doza:     10.00 uGy/10    26214 impulsa\r\n"},
      {119, 0, 26214, "  ukupna doza:     10.00 mR      26214 impulsa\r\n"},
      // The largest 24-bit total still fits its fields, and nothing overflows.
      {126, 2, 16777215, "  ukupna doza:   64001.0 uSv    16777215 impulsa\r\n"},
  };
  for (const auto& c : cases) {
    t->link.FirmwareVersion = c.fw;
    QueueRam(0x01, 0x00, c.total);
    ASSERT_TRUE(t->ReportFile.Open("CON"));
    t->reports.HeaderMode = static_cast<ReportHeader>(c.mode);
    t.console.Clear();
    WriteSummary(*t);
    t->ReportFile.Close();
    EXPECT_NE(t.console.text.find(c.line), std::string::npos)
        << int(c.fw) << " mode " << c.mode << "\n"
        << t.console.text;
  }
}

TEST_F(Summary, RecordLineAndLiveCounter) {
  struct Case {
    uint8_t flags, ptrHigh, ptrLow;
    const char* line;
  };
  const Case cases[] = {
      {0x80, 0x01, 0x00, "  2 zapisa u memoriji  Brojac: 0\r\n"},
      {0xA0, 0x01, 0x08, "  2 zapisa u memoriji  Brojac: 1\r\n"},
      {0x80, 0x00, 0x55, "  2 zapisa u memoriji  Brojac: krivi\r\n"},
      {0x80, 0x80, 0x00, "  2 zapisa u memoriji  Brojac: 4064\r\n"},
      {0x20, 0x01, 0x08, "  Dozimetar radi kao samostalan instrument.\r\n"},
  };
  for (const auto& c : cases) {
    t->data.Image[ee::kFlags] = c.flags;
    QueueRam(c.ptrHigh, c.ptrLow, 0);
    t.console.Clear();
    ShowInfo(*t);
    EXPECT_NE(t.console.text.find(c.line), std::string::npos) << t.console.text;
  }
}

TEST_F(Summary, LargeDosimeterNumbersAndBlankNames) {
  t->data.Image[ee::kDosimeterNumber] = 0xFF;
  t->data.Image[ee::kDosimeterNumber + 1] = 0xFF;
  for (int i = 0; i < 16; ++i) t->data.Image[ee::kUserName + i] = ' ';
  const std::string text = Show(126);
  EXPECT_NE(text.find("  Dozimetar broj: 65535 "), std::string::npos);
  EXPECT_NE(text.find("  Korisnik: " + std::string(16, ' ') + "\r\n"), std::string::npos);
}

TEST_F(Summary, FileGetsTheBlockWithoutScreenOnlyLines) {
  t->link.FirmwareVersion = 118;  // both warnings on the screen
  QueueRam(0x01, 0x00, 26214);
  t->data.Image[ee::kUserName] = 0x07;  // instrument bytes reach a file as they are
  const std::string file = ToFile(0);
  EXPECT_EQ(file,
            "\r\n"
            "  Dozimetar broj: 1234\r\n"
            "  Korisnik: \x07vo Ivic        \r\n"
            "  Startno vrijeme   : 7.8.2011. 09:05:03\r\n"
            "  Vrijeme ocitavanja: 5.3.2024. 14:07:09\r\n"
            "  Instrument je podesen na Cs137\r\n"
            "  ukupna doza:     10.00 mR      26214 impulsa\r\n"
            "  2 zapisa u memoriji  Brojac: 0\r\n");
  // Mode 0 writes neither the FW code nor the warnings, not even on the screen.
  EXPECT_EQ(t.console.text, " ");
}

// A name holding ESC, BEL and NUL: the data file keeps its bytes, as its
// format has them; the report, on a printer or in a file, gets '?' for each
// control byte and the code page's letters as they are.
TEST_F(Summary, ControlBytesOfANameReachNoReport) {
  const uint8_t name[16] = {0x1B, 'E', 0x07, 'I', 0x00, 'v', 0xE6, 'a',
                            0x7F, ' ', ' ',  ' ', ' ',  ' ', ' ',  ' '};
  for (int i = 0; i < 16; ++i) t->data.Image[ee::kUserName + i] = name[i];
  const std::string stored(reinterpret_cast<const char*>(name), 16);
  struct Case {
    const char* destination;
    ReportHeader mode;
    std::string user;
  };
  const Case cases[] = {
      {"DATA.KEX", ReportHeader::DataFile, stored},
      {"REPORT.TXT", ReportHeader::DoseReport, "?E?I?v\xE6" "a?       "},
      {"LPT1", ReportHeader::DoseReport, "?E?I?v\xE6" "a?       "},
  };
  t.settings.lpt1 = "/dev/usb/lp0";
  t.outputs.devices[t.settings.lpt1] = "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    QueueRam(0x01, 0x00, 0);
    ASSERT_TRUE(t->ReportFile.Open(c.destination));
    t->reports.HeaderMode = c.mode;
    WriteSummary(*t);
    ASSERT_TRUE(t->ReportFile.Close());
    const std::string& out = std::string(c.destination) == "LPT1"
                                 ? t.outputs.devices[t.settings.lpt1]
                                 : t.outputs.files.files[c.destination];
    EXPECT_NE(out.find("  Korisnik: " + c.user + "\r\n"), std::string::npos) << out;
  }
}

TEST_F(Summary, AnAbortLeftByAnEarlierWaitDoesNotSkipTheReads) {
  // An aborted download, its key read by the menu since: the summary (of a
  // data file, say) still shows the instrument's dose, not the skipped reads' 0.
  t->link.AbortFlag = true;
  QueueRam(0x01, 0x08, 0x012345);
  ShowInfo(*t);
  EXPECT_EQ(t.scripted.sent.size(), 20u);
  EXPECT_NE(t.console.text.find("  ukupna doza:     284.4 uSv       74565 impulsa\r\n"),
            std::string::npos);
  EXPECT_EQ(t.console.text.find("transfer aborted"), std::string::npos);
  EXPECT_FALSE(t->link.AbortFlag);
}

// The RAM bytes carry no checksum: passes of the five reads are made until two
// in a row agree, and that one reading serves every summary of the connection.
TEST_F(Summary, ValuesAreReadUntilTwoPassesInARowAgree) {
  const std::vector<uint8_t> pass = {'g', 0x75, 'g', 0x76, 'g', 0x38, 'g', 0x39, 'g', 0x3A};
  struct Case {
    const char* what;
    std::vector<int32_t> passes;  // the total dose of each pass the line brings
    int sentPasses;
    bool settled;
  };
  const Case cases[] = {
      {"agree at once", {100, 100}, 2, true},
      {"one changed byte", {100 ^ 0x10000, 100, 100}, 3, true},
      {"changed in the second", {100, 100 ^ 0x4, 100, 100}, 4, true},
      {"agree only in the last two", {1, 2, 3, 100, 100}, 5, true},
      {"never two alike", {1, 2, 3, 4, 5}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestProgram t;
    Prepare(t);
    for (int32_t total : c.passes) QueuePass(t, 0x01, 0x08, total);
    t.outputs.files.files["OLD.KEX"] = "older";
    ASSERT_TRUE(t->ReportFile.Open("OLD.KEX"));
    t->reports.HeaderMode = ReportHeader::DataFile;
    WriteSummary(*t);
    EXPECT_EQ(t->ReportFile.Close(), c.settled);
    std::vector<uint8_t> expected;
    for (int i = 0; i < c.sentPasses; ++i)
      expected.insert(expected.end(), pass.begin(), pass.end());
    EXPECT_EQ(t.scripted.sent, expected);
    const std::string& file = t.outputs.files.files["OLD.KEX"];
    if (c.settled) {
      EXPECT_NE(file.find("       100 impulsa"), std::string::npos) << file;
      // The screen and the next file of the connection ask nothing more.
      ShowInfo(*t);
      EXPECT_EQ(t.scripted.sent, expected);
      EXPECT_NE(t.console.text.find("       100 impulsa"), std::string::npos);
    } else {
      EXPECT_EQ(file, "older");
      EXPECT_NE(t.console.text.find("  vrijednosti s instrumenta nisu potvrdjene (5 citanja, "
                                    "nikad dva ista zaredom)\r\n"),
                std::string::npos)
          << t.console.text;
      // Nothing was kept: the next summary reads again.
      QueuePass(t, 0x01, 0x08, 7);
      QueuePass(t, 0x01, 0x08, 7);
      ShowInfo(*t);
      EXPECT_EQ(t.scripted.sent.size(), expected.size() + 2 * pass.size());
    }
  }
}

// The instrument answers the pointer reads, then falls silent; the operator's
// key ends the wait for the total dose.
void SilentAfterThePointer(test::TestProgram& t) {
  t.scripted.Queue({0x01, 0x00, 0x00, 0x08, 0x00, 0x00});  // each value with its trailer
  t.scripted.onIdle = [&t] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };
}

TEST_F(Summary, AKeyDuringAReadIsSaidOnTheScreen) {
  SilentAfterThePointer(t);
  ShowInfo(*t);
  // The block in full, the skipped reads' values, then the words.
  EXPECT_NE(t.console.text.find("  ukupna doza:       0.0 uSv           0 impulsa\r\n"
                                "  2 zapisa u memoriji  Brojac: 1\r\n"),
            std::string::npos)
      << t.console.text;
  EXPECT_TRUE(t.console.log.ends_with("{140}transfer aborted\r\n{14}")) << t.console.log;
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(t.keyboard.keys.size(), 1u) << "the key is the menu's";
  // After the aborted read of 0x38 the other two are skipped.
  EXPECT_EQ(t.scripted.sent, (std::vector<uint8_t>{'g', 0x75, 'g', 0x76, 'g', 0x38}));
}

TEST_F(Summary, AFileWhoseReadsAKeyEndedIsNotWritten) {
  auto& files = t.outputs.files.files;
  files["OLD.KEX"] = "the data file of an earlier read-out";
  SilentAfterThePointer(t);
  ASSERT_TRUE(t->ReportFile.Open("OLD.KEX"));
  t->reports.HeaderMode = ReportHeader::DataFile;
  WriteSummary(*t);
  EXPECT_TRUE(t->ReportFile.Failed());
  EXPECT_FALSE(t->ReportFile.Close());
  EXPECT_EQ(files["OLD.KEX"], "the data file of an earlier read-out")
      << "no dose of 0 in its place";
  EXPECT_NE(t.console.text.find("transfer aborted\r\n"
                                "  Greska: pisanje datoteke OLD.KEX nije uspjelo: podaci s "
                                "instrumenta nisu procitani\r\n"),
            std::string::npos)
      << t.console.text;
  EXPECT_NE(t.console.text.find("Prijasnja datoteka tog imena ostaje nepromijenjena."),
            std::string::npos);
}

}  // namespace
}  // namespace dz
