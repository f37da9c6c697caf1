/*
 * Runs PrintReport, SaveDataFile and SaveHexDump against fake files, devices, print commands,
 * keyboard and console, and checks where the output lands and what the operator is told.
 * PrintReport takes a key that picks the destination; the two Save functions run without one.
 * Keys, settings and simulated failures must be in place before the writer is called. Files and
 * console text pile up in the fixture during a test, so the loops clear what the previous case
 * left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "report_fixture.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/hex_dump.h"

namespace dz {
namespace {

using Writers = test::ReportTest;

constexpr const char* kDatedReport = "2342004F.TXT";  // dosimeter 1234 on 20.4.2012
// Tested with rfind(kHeading, 0) == 0, which looks only at position 0, so nothing may be written
// ahead of it.
constexpr const char* kHeading = "\r\n  Dozimetrijski izvjestaj za: \r\n";

TEST_F(Writers, ReportDestinationByKey) {
  t.settings.lpt1 = "lpt1.out";
  t.settings.lpt2 = "lpt2.out";
  struct Case {
    char key;
    std::string fileName;  // FileName afterwards
    std::string written;   // where the report lands
  };
  // Keys 2 to 4 have their own destinations; 5 and the unlisted keys tried here, 9 and q, fall
  // through to the dated file. For a printer FileName holds the port name, while the text lands
  // wherever the setting points.
  const Case cases[] = {
      {'2', "LPT1", "lpt1.out"},         {'3', "LPT2", "lpt2.out"},
      {'4', "IZLAZ.TXT", "IZLAZ.TXT"},   {'5', kDatedReport, kDatedReport},
      {'9', kDatedReport, kDatedReport}, {'q', kDatedReport, kDatedReport},
  };
  for (const Case& c : cases) {
    // Three cases write the dated file; without the erase a later one could pass on the text of an
    // earlier one.
    t.outputs.files.files.erase(c.written);
    t.console.Clear();
    t.keyboard.Type(std::string(1, c.key));
    const Key last = PrintReport(*t);
    EXPECT_EQ(t->reports.FileName, c.fileName) << c.key;
    // Letters come back in upper case, so q is returned, and echoed, as Q.
    EXPECT_TRUE(last.Is(c.key == 'q' ? 'Q' : c.key));
    EXPECT_FALSE(t->ReportFile.IsOpen());
    const std::string text = Saved(c.written);
    EXPECT_EQ(text.rfind(kHeading, 0), 0u) << c.key;
    EXPECT_EQ(Count(text, " sec "), 40u) << c.key;
    // Line ends: 2 in the heading, 8 in the summary including its leading blank line, 1 blank
    // line, then one for each of the 40 records.
    EXPECT_EQ(Count(text, "\r\n"), 2u + 8u + 1u + 40u) << c.key;
    EXPECT_EQ(t.console.text.find("Greska"), std::string::npos) << t.console.text;
    // The prompt names the dated file and the key is echoed.
    EXPECT_NE(t.console.text.find("  1: ekran   2: LPT1   3: LPT2   4: \"IZLAZ.TXT\"   5: " +
                                  std::string(kDatedReport) + "\r\n" +
                                  static_cast<char>(last.code) + "\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{kDatedReport, "IZLAZ.TXT", "lpt1.out", "lpt2.out"}));
}

TEST_F(Writers, AnExtendedDestinationKeyWritesNothingAndEscTheDatedFile) {
  // 0x51 is also the ASCII code of Q, so only the extended flag tells the two keys apart. Both
  // keys are queued now, and each PrintReport call below takes one.
  t.keyboard.TypeExtended(0x51);  // PgDn: its scan code spells Q
  t.keyboard.Type("\x1b");
  EXPECT_TRUE(PrintReport(*t).extended);  // no report at all
  EXPECT_EQ(Names(), std::vector<std::string>{});
  EXPECT_TRUE(PrintReport(*t).Is(27));  // ESC: the dated file, no ESC on the terminal
  EXPECT_EQ(t.console.text.find('\x1b'), std::string::npos);
  // The echo of ESC is left out but its line end stays, hence two line ends after the file name.
  EXPECT_NE(t.console.text.find(std::string(kDatedReport) + "\r\n\r\n"), std::string::npos);
  EXPECT_EQ(Names(), std::vector<std::string>{kDatedReport});
}

TEST_F(Writers, ScreenReportWaitsBeforeRecords16And32) {
  std::vector<size_t> linesBeforeWait;
  t.keyboard.Type("1");
  // Runs when the report wants a key and none is queued, which is exactly at a pause. It notes how
  // many record lines are out by then and answers x the first time, q the second.
  t.keyboard.onEmpty = [&] {
    linesBeforeWait.push_back(Count(t.console.text, " sec "));
    return linesBeforeWait.size() == 1 ? uint8_t{'x'} : uint8_t{'q'};
  };
  const Key last = PrintReport(*t);
  // 15 lines are out before record 16 and 31 before record 32; the 40 records end before another
  // pause is due.
  EXPECT_EQ(linesBeforeWait, (std::vector<size_t>{15, 31}));
  EXPECT_EQ(Count(t.console.text, " sec "), 40u);
  EXPECT_TRUE(last.Is('Q'));  // the last pause key ends the menu that called
  // On the screen the two blanks indent each line.
  EXPECT_NE(t.console.text.find("\r\n  07.08.11.  13:12:16   0 sec        25 impulsa"),
            std::string::npos)
      << t.console.text;
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(Writers, NoRecordsGiveHeadingAndSummaryOnly) {
  LoadSample(126, 0);
  t.keyboard.Type("4");
  PrintReport(*t);
  const std::string report = Saved("IZLAZ.TXT");
  EXPECT_EQ(report.rfind(kHeading, 0), 0u);
  EXPECT_EQ(Count(report, " sec "), 0u);
  // The blank line that would separate the records from the summary is written even when no record
  // follows.
  EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");

  SaveDataFile(*t);
  const std::string data = Saved("2342004F.KEX");
  // The calibration line comes straight after the summary, so without records it ends the file.
  EXPECT_TRUE(
      data.ends_with(" impulsa\r\n  0 zapisa u memoriji  Brojac: 0\r\n"
                     "  Osjetljivost: 26214   4   1   26214   1\r\n"))
      << data;

  SaveHexDump(*t);
  const std::string hex = Saved("2342004F.HEX");
  // The dump does not follow the record count: with 0 records stored it still lists 992 entries
  // after the 8 summary line ends.
  EXPECT_EQ(Count(hex, "\r\n"), 8u + 992u);
  EXPECT_NE(hex.find("\r\n992: 00 00 00 00 00 00 00 00\r\n"), std::string::npos);
}

TEST_F(Writers, SavingLineInGreyBeforeTheFile) {
  SaveDataFile(*t);
  // The log shows each change of the console's colour attribute as a number in braces, so {7} at
  // position 0 proves the colour is set before the first text.
  EXPECT_EQ(t.console.log.rfind("{7}\r\n  SAVING: 2342004F.KEX\r\n", 0), 0u) << t.console.log;
  SaveHexDump(*t);
  EXPECT_NE(t.console.log.find("{7}\r\n  SAVING: 2342004F.HEX\r\n"), std::string::npos);
  EXPECT_EQ(Names(), (std::vector<std::string>{"2342004F.HEX", "2342004F.KEX"}));
}

// Each writer against a file that cannot be completed: the error is on the
// console, no success is claimed and the older file of that name is untouched.
TEST_F(Writers, FailedWriteLeavesOlderFileIntact) {
  struct Case {
    const char* name;
    const char* key;
    void (*write)(Program&);
  };
  // PrintReport returns a Key and so needs a wrapping lambda to fit the void pointer; the Save
  // functions fit as they are. An empty key string queues nothing.
  const Case cases[] = {{"IZLAZ.TXT", "4", [](Program& p) { PrintReport(p); }},
                        {"2342004F.KEX", "", SaveDataFile},
                        {"2342004F.HEX", "", SaveHexDump}};
  for (const Case& c : cases) {
    const std::string older = "older file that must survive\r\n";
    t.outputs.files.files[c.name] = older;
    t.console.Clear();
    t.keyboard.Type(c.key);
    // Set after the older file is planted and cleared before the next case, so the failure touches
    // only the writer's own output.
    t.outputs.files.failWrite = "File too large";
    c.write(*t);
    t.outputs.files.failWrite.clear();
    EXPECT_EQ(Saved(c.name), older) << c.name;
    EXPECT_NE(t.console.text.find("  Greska: pisanje datoteke " + std::string(c.name) +
                                  " nije uspjelo: File too large\r\n"),
              std::string::npos)
        << t.console.text;
    EXPECT_NE(t.console.text.find("  Datoteka " + std::string(c.name) +
                                  " nije zapisana. Prijasnja datoteka tog imena ostaje "
                                  "nepromijenjena.\r\n"),
              std::string::npos)
        << t.console.text;
    // The error text is printed in attribute 140; the console must be back at 14 afterwards, or
    // later output would keep the error's colour.
    EXPECT_EQ(t.console.attribute, 14);
    EXPECT_FALSE(t->ReportFile.IsOpen());
  }
  // No file under another name, such as a partial one, may remain beside the three older files.
  EXPECT_EQ(Names(), (std::vector<std::string>{"2342004F.HEX", "2342004F.KEX", "IZLAZ.TXT"}));
}

TEST_F(Writers, RemovedWorkingDirectoryIsReportedBeforeAnythingIsAsked) {
  t.outputs.files.failBegin = "No such file or directory";
  struct Case {
    const char* name;
    const char* key;
    void (*write)(Program&);
  };
  const Case cases[] = {{"IZLAZ.TXT", "4", [](Program& p) { PrintReport(p); }},
                        {"2342004F.TXT", "5", [](Program& p) { PrintReport(p); }},
                        {"2342004F.KEX", "", SaveDataFile},
                        {"2342004F.HEX", "", SaveHexDump}};
  for (const Case& c : cases) {
    t.console.Clear();
    t.scripted.sent.clear();
    t.keyboard.Type(c.key);
    c.write(*t);
    // No older file exists here, so the message ends without the sentence about the earlier file
    // staying unchanged.
    EXPECT_NE(t.console.text.find("  Greska: datoteka " + std::string(c.name) +
                                  " se ne moze otvoriti: No such file or directory\r\n"
                                  "  Datoteka " +
                                  c.name + " nije zapisana.\r\n"),
              std::string::npos)
        << t.console.text;
    // The file is opened before the summary reads the instrument, so a failed open costs no
    // exchange with it.
    EXPECT_TRUE(t.scripted.sent.empty());  // no summary was asked for
  }
}

TEST_F(Writers, PrinterFailuresAreReported) {
  test::FakeTextOutputs& out = t.outputs;
  // Indexing the map is enough to create the entry, which makes the device exist; the next line
  // makes writing to it fail.
  out.devices["/dev/full"];
  out.deviceFailures["/dev/full"] = "No space left on device";
  // Commands are keyed without the leading bar that marks a setting as a command. The text given
  // for lp is what the command printed, and it must appear before the program's own error line.
  out.commandEnds["cat >/dev/null; exit 2"] = {CommandEnd::How::Exited, 2, "", "", false};
  out.commandEnds["lp"] = {CommandEnd::How::Exited, 1, "", "lp: Error - no default destination\n",
                           false};
  struct Case {
    std::string setting;
    std::string error;
    const char* failBegin;
  };
  const Case cases[] = {
      {"/dev/full", "  Greska: ispis na LPT1 (/dev/full) nije uspio: No space left on device\r\n",
       ""},
      {"|cat >/dev/null; exit 2",
       "  Greska: ispis na LPT1 (|cat >/dev/null; exit 2) nije uspio: naredba je zavrsila sa "
       "statusom 2\r\n",
       ""},
      {"|lp", "  lp: Error - no default destination\r\n{140}  Greska: ispis na LPT1", ""},
      {"no/such/dir/printer.txt", "se ne moze otvoriti: No such file or directory\r\n",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    t.settings.lpt1 = c.setting;
    // Assigned in every case, so only the last one, a plain path, fails at opening.
    out.files.failBegin = c.failBegin;
    t.console.Clear();
    t.keyboard.Type("2");
    PrintReport(*t);
    // Searched in the log, not the text, because the lp case also checks the {140} colour change
    // between the command's message and the error.
    EXPECT_NE(t.console.log.find(c.error), std::string::npos) << t.console.log;
    EXPECT_NE(t.console.text.find("  Ispis na LPT1 nije obavljen.\r\n"), std::string::npos);
    EXPECT_FALSE(t->ReportFile.IsOpen());
  }
}

TEST_F(Writers, PrintCommandReceivesTheWholeReport) {
  t.settings.lpt2 = "|lp -d office";
  t.keyboard.Type("3");
  PrintReport(*t);
  const std::string printed = t.outputs.printed["lp -d office"];
  EXPECT_EQ(printed.rfind(kHeading, 0), 0u);
  EXPECT_EQ(Count(printed, " sec "), 40u);
  EXPECT_EQ(t.console.text.find("Greska"), std::string::npos) << t.console.text;
  // The command must be left to finish by itself once it has the whole report.
  EXPECT_TRUE(t.outputs.killed.empty());
}

TEST_F(Writers, FullEventLogFitsEveryWriter) {
  LoadSample(126, kMaxEventRecords);
  // Set after LoadSample so that the count exceeds the 4064 records of the log; the writers must
  // stop at 4064 and not read beyond it.
  t->data.EventCount = 32767;  // never more than the log holds
  t.keyboard.Type("4");
  PrintReport(*t);
  SaveDataFile(*t);
  EXPECT_EQ(Count(Saved("IZLAZ.TXT"), " sec "), 4064u);
  const std::string data = Saved("2342004F.KEX");
  // 8 line ends from the summary, 1 from the calibration line, then one per record.
  EXPECT_EQ(Count(data, "\r\n"), 8u + 1u + 4064u);
  EXPECT_NE(data.find("\r\n4064:"), std::string::npos);
}

}  // namespace
}  // namespace dz
