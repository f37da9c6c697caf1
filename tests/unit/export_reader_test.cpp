// The .KEX reader of dozimetar-export: the reference data files of both units
// read back to the times and doses of their dose reports, the warnings of
// hand-made files, and broken files named with their line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/dose.h"
#include "data/kex_file.h"
#include "export/readout/read_out.h"
#include "reports/data_file.h"
#include "text/format.h"

namespace dz::kex {
namespace {

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(DOZIMETAR_TEST_DATA) + "/golden/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "dd.mm.yy.  hh:mm:ss" as the report prints a record time.
std::string ReportTime(const EventTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d.  %02d:%02d:%02d", t.day, t.month, t.year2,
                t.hour, t.minute, t.second);
  return text;
}

ReadOut MustRead(const std::string& bytes) {
  ReadOut r;
  Diagnostic error;
  EXPECT_TRUE(ReadReadOut("X.KEX", bytes, r, error)) << error.line << ": " << error.text;
  return r;
}

// Each record of the file against its line of the report of the same
// instrument: time, byte 7, impulses and the dose in the report's unit.
void ExpectReportLines(const ReadOut& r, const std::string& report, Unit unit) {
  const std::vector<std::string> lines = Lines(report);
  ASSERT_EQ(lines.size(), 11 + r.records.size());
  for (const DoseRecord& d : r.records) {
    const std::string& line = lines[10 + static_cast<size_t>(d.number)];
    SCOPED_TRACE(line);
    ASSERT_TRUE(d.time.valid);
    EXPECT_EQ(line.substr(0, 19), ReportTime(d.time));
    EXPECT_EQ(line.substr(19, 4), FormatInt(d.specialSeconds, 4));
    EXPECT_EQ(line.substr(28, 9), FormatInt(d.impulses, 9));
    if (unit == Unit::Usv) {
      EXPECT_EQ(line.substr(45), FormatReal(d.doseUsv, 11, 1) + " uSv");
    } else {
      // The report's uGy/10 are the older unit; the export is in uSv.
      EXPECT_EQ(line.substr(45),
                FormatReal(ImpulsesToMr(r.factorC, d.impulses), 11, 2) + " uGy/10");
      EXPECT_DOUBLE_EQ(d.doseUsv, d.impulses * 100.0 / 26214.0);
    }
  }
}

TEST(KexReader, ReferenceFilesOfBothUnitsGiveTheTimesAndDosesOfTheirReports) {
  struct Case {
    const char* folder;
    Unit unit;
  } cases[] = {{"", Unit::Usv}, {"older-unit/", Unit::Mr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const ReadOut r = MustRead(Golden(std::string(c.folder) + "2342004F.KEX"));
    const Summary& s = r.file.summary;
    EXPECT_EQ(s.dosimeter, 1234);
    EXPECT_EQ(UserText(s), "Ivana Šimić");
    EXPECT_EQ(IsoStart(s.start), "2011-08-07T09:05:03");
    EXPECT_EQ(IsoShown(s.readOut), "2012-04-20T14:30:15");
    EXPECT_EQ(s.source, "Cs137");
    EXPECT_EQ(s.unit, c.unit);
    EXPECT_EQ(s.totalImpulses, 41000);
    EXPECT_EQ(r.factorC, 100);
    ASSERT_EQ(r.records.size(), 40u);
    EXPECT_EQ(r.records[9].special, true);
    EXPECT_EQ(r.records[8].special, false);
    ExpectReportLines(r, Golden(std::string(c.folder) + "IZLAZ.TXT"), c.unit);
  }
}

TEST(KexReader, LineFeedEndsReadAsCarriageReturnLineFeedEnds) {
  const std::string crlf = Golden("2342004F.KEX");
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  const ReadOut a = MustRead(crlf), b = MustRead(lf);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (size_t i = 0; i < a.records.size(); ++i) {
    EXPECT_EQ(IsoTime(a.records[i].time), IsoTime(b.records[i].time));
    EXPECT_EQ(a.records[i].impulses, b.records[i].impulses);
  }
  EXPECT_EQ(UserText(b.file.summary), "Ivana Šimić");
}

// A data file of our own making, record lines from the program's own writer.
struct Kex {
  std::string number = "1234";
  std::string user = "Horvat Ivan     ";
  std::string start = "1.11.2026. 08:00:00";
  std::string dose = "    100.0 uSv       26214 impulsa";
  std::string count = "  4 zapisa u memoriji  Brojac: 4";
  std::string calibration = "26214   4   1   26214   1";
  // hours, minutes, seconds, total, byte 7
  std::vector<std::array<int, 5>> records = {
      {1, 0, 0, 1000, 0}, {2, 0, 0, 2000, 0}, {3, 0, 0, 3000, 0}, {4, 0, 0, 4000, 0}};
  std::string end = "\r\n";

  std::string Text() const {
    std::string t = end + "  Dozimetar broj: " + number + end + "  Korisnik: " + user + end +
                    "  Startno vrijeme   : " + start + end +
                    "  Vrijeme ocitavanja: 30.11.2026. 10:00:00" + end +
                    "  Instrument je podesen na Cs137" + end + "  ukupna doza: " + dose + end +
                    count + end + "  Osjetljivost: " + calibration + end;
    for (size_t i = 0; i < records.size(); ++i) {
      const auto& f = records[i];
      EventRecord r;
      const auto h = static_cast<uint16_t>(f[0]);
      r.bytes = {uint8_t(h >> 8),     uint8_t(h),         uint8_t(f[1]), uint8_t(f[2]),
                 uint8_t(f[3] >> 16), uint8_t(f[3] >> 8), uint8_t(f[3]), uint8_t(f[4])};
      t += kex::DataRecordLine(static_cast<int>(i) + 1, r) + end;
    }
    return t;
  }
};

TEST(KexReader, DosesStepsAndRatesOfAHandMadeFile) {
  Kex k;
  k.records = {{1, 0, 0, 2621, 0}, {1, 30, 0, 2621, 45}, {3, 0, 0, 7863, 0}};
  k.count = "  3 zapisa u memoriji  Brojac: 3";
  const ReadOut r = MustRead(k.Text());
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().text;
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(IsoTime(r.records[0].time), "2026-11-01T09:00:00");
  EXPECT_NEAR(r.records[0].doseUsv, 9.9985, 1e-4);  // 2621 x 100 / 26214
  EXPECT_NEAR(*r.records[0].rateUsvH, 9.9985, 1e-4);
  EXPECT_EQ(r.records[1].special, true);
  EXPECT_EQ(r.records[1].specialSeconds, 45);
  EXPECT_NEAR(r.records[1].stepUsv, 0, 1e-12);
  EXPECT_NEAR(*r.records[1].rateUsvH, 0, 1e-12);
  EXPECT_NEAR(r.records[2].stepUsv, 5242 * 100 / 26214.0, 1e-9);
  EXPECT_NEAR(*r.records[2].rateUsvH, 5242 * 100 / 26214.0 / 1.5, 1e-9);
}

TEST(KexReader, EveryCheckWarnsWithTheLineAndTheFileIsStillRead) {
  struct Case {
    const char* what;
    void (*change)(Kex&);
    int line;
    const char* warning;
  } cases[] = {
      {"total backwards", [](Kex& k) { k.records[2][3] = 1500; }, 12,
       "the running total goes back from 2000 to 1500 impulses"},
      {"time backwards",
       [](Kex& k) {
         k.records[2] = {1, 30, 0, 3000, 0};
       },
       12, "the time goes back by 1800 s from record 2"},
      {"record count", [](Kex& k) { k.count = "  5 zapisa u memoriji  Brojac: 5"; }, 8,
       "the summary counts 5 records, the file holds 4"},
      {"summary total below the last record",
       [](Kex& k) { k.dose = "     14.9 uSv        3900 impulsa"; }, 7,
       "the summary's total of 3900 impulses is below the last record's 4000"},
      {"dose after the last record faster than the instrument counts",
       [](Kex& k) {
         k.records.push_back({698, 0, 0, 5000, 0});  // at the read-out time
         k.dose = "  61036.1 uSv    16000000 impulsa";
       },
       7,
       "the summary's total is 61017.0 uSv above record 5 with 0 s to the read-out: more than "
       "the 522232 uSv/h the instrument can count; the total is doubtful"},
      {"gap",
       [](Kex& k) {
         k.records.push_back({8, 0, 0, 5000, 0});
       },
       14, "a gap of 14400 s since record 4, where the records come every 3600 s"},
      {"factor C of the calibration line differs",
       [](Kex& k) { k.calibration = "26214   4   1   20000   1"; }, 9,
       "the summary's 100.0 uSv of 26214 impulses give C = 100, the readjust sensitivity "
       "20000 of the calibration line gives C = 131; the summary's is used"},
      {"factor C not fixed by a small total",
       [](Kex& k) {
         k.dose = "      0.4 uSv         100 impulsa";
         k.records = {{1, 0, 0, 50, 0}, {2, 0, 0, 100, 0}};
         k.count = "  2 zapisa u memoriji  Brojac: 2";
       },
       7,
       "factor C cannot be fixed exactly: the summary's 0.4 uSv of 100 impulses fit C = 92 to "
       "117; C = 100 of the readjust sensitivity 26214 of the calibration line is among them"},
      {"month of the start", [](Kex& k) { k.start = "1.13.2026. 08:00:00"; }, 0,
       "the start time's month 13 is no month: the records' dates are unknown"},
      {"short user name", [](Kex& k) { k.user = "Horvat"; }, 3,
       "the user name has 6 bytes instead of 16"},
      {"cut short", [](Kex& k) { k.end = "\n"; }, 13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kex k;
    c.change(k);
    std::string text = k.Text();
    if (std::string(c.what) == "cut short") text.pop_back();
    const ReadOut r = MustRead(text);
    bool found = false;
    for (const Diagnostic& w : r.warnings) {
      const std::string expected = *c.warning ? c.warning : "the last line has no line end";
      if (w.line == c.line && w.text.find(expected) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << (r.warnings.empty() ? "no warning" : r.warnings.front().text);
    EXPECT_FALSE(r.records.empty());
  }
  EXPECT_TRUE(MustRead(Kex().Text()).warnings.empty());
}

TEST(KexReader, TheInstrumentsFactorIsUsedAndTheSummaryCheckedAgainstIt) {
  struct Case {
    const char* what;
    const char* dose;
    uint8_t instrumentC;
    const char* warning;  // "": none
  } cases[] = {
      {"the one factor the summary fits", "    100.0 uSv       26214 impulsa", 100, ""},
      {"one of several the summary fits", "      0.4 uSv         100 impulsa", 93, ""},
      {"one the summary does not fit", "    100.0 uSv       26214 impulsa", 120,
       "the summary's 100.0 uSv of 26214 impulses fit C = 100; the instrument's C = 120 is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kex k;
    k.dose = c.dose;
    if (std::string(c.dose).find(" 100 ") != std::string::npos) {
      k.records = {{1, 0, 0, 50, 0}, {2, 0, 0, 100, 0}};
      k.count = "  2 zapisa u memoriji  Brojac: 2";
    }
    ReadOut r;
    Diagnostic error;
    ASSERT_TRUE(ReadReadOut("A.KEX", k.Text(), r, error, c.instrumentC)) << error.text;
    EXPECT_EQ(r.factorC, c.instrumentC);
    EXPECT_NEAR(r.records.back().doseUsv, ImpulsesToUsv(c.instrumentC, r.records.back().impulses),
                1e-12);
    std::string warnings;
    for (const Diagnostic& w : r.warnings) warnings += w.text;
    EXPECT_EQ(warnings, c.warning);
  }
}

TEST(KexReader, BrokenFilesAreNamedWithTheirLine) {
  struct Case {
    const char* what;
    void (*change)(std::string&);
    int line;
    const char* error;
  } cases[] = {
      {"empty", [](std::string& t) { t.clear(); }, 0, "not a data file"},
      {"a report", [](std::string& t) { t = "\r\n  Dozimetrijski izvjestaj za: \r\n" + t; }, 1,
       "not a data file"},
      {"number", [](std::string& t) { t.replace(t.find("1234"), 4, "12x4"); }, 2,
       "the dosimeter number \"12x4\""},
      {"start", [](std::string& t) { t.replace(t.find("1.11.2026."), 10, "1.11.2026"); }, 4,
       "the start time"},
      {"unit", [](std::string& t) { t.replace(t.find(" uSv"), 4, " Sv "); }, 7, "the total dose"},
      {"count line missing",
       [](std::string& t) {
         t.erase(t.find("  4 zapisa"), t.find("  Osjet") - t.find("  4 zapisa"));
       },
       8, "expected the record count"},
      {"calibration", [](std::string& t) { t.replace(t.find("26214   1"), 9, "x"); }, 9,
       "the calibration line"},
      {"record field", [](std::string& t) { t.replace(t.find("  2:"), 4, "  2;"); }, 11,
       "not a record line"},
      {"record number", [](std::string& t) { t.replace(t.find("  3:"), 4, "  5:"); }, 12,
       "record number 5 where 3 was due"},
      {"record cut short", [](std::string& t) { t.resize(t.size() - 8); }, 13, "not a record line"},
      {"total out of range", [](std::string& t) { t.replace(t.find("    2000"), 8, "99999999"); },
       11, "not a record line"},
      {"ends after the summary", [](std::string& t) { t.resize(t.find("  ukupna")); }, 6,
       "the file ends before the total dose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Kex().Text();
    c.change(text);
    ReadOut r;
    Diagnostic error;
    ASSERT_FALSE(ReadReadOut("X.KEX", text, r, error));
    EXPECT_EQ(error.line, c.line) << error.text;
    EXPECT_NE(error.text.find(c.error), std::string::npos) << error.text;
  }
}

TEST(KexReader, UserNameBytesAreTheInstrumentsWhateverTheyHold) {
  Kex k;
  k.user = std::string("A\nB\r\n\xA6\x8F", 7) + std::string(9, ' ');  // Ž, Ć
  const ReadOut r = MustRead(k.Text());
  EXPECT_EQ(UserText(r.file.summary), "A?B??ŽĆ");
  EXPECT_TRUE(r.warnings.empty());
  // The lines after the name keep their numbers as an editor counts them.
  k.records[2][3] = 1500;
  const ReadOut backwards = MustRead(k.Text());
  ASSERT_FALSE(backwards.warnings.empty());
  EXPECT_EQ(backwards.warnings.front().line, 14);
}

TEST(KexReader, OlderSignedDosimeterNumberAndStandaloneInstrument) {
  Kex k;
  k.number = "-1";
  k.count = "  Dozimetar radi kao samostalan instrument.";
  const ReadOut r = MustRead(k.Text());
  EXPECT_EQ(r.file.summary.dosimeter, 65535);
  EXPECT_FALSE(r.file.summary.keepsRecords);
  EXPECT_TRUE(r.warnings.empty());
}

}  // namespace
}  // namespace dz::kex
