// The parts of --read-out and --station that need no instrument: the line
// whose silence ends a wait, the plain console, the command line, the
// summary line and the exit codes.
#include "station/station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/memory_fill.h"
#include "station/plain_console.h"
#include "station/read_out.h"
#include "station/unattended_command.h"
#include "station/unattended_line.h"
#include "support/fakes.h"

namespace dz {
namespace {

// Runs the unattended parts on fakes alone: a scripted port, a typed-in keyboard and a clock that
// stands still until a test or a pause moves it. The line tests arm a step, let time pass or bytes
// move, then ask whether a key is waiting, which is how the end of a wait is reported. The
// console, command line, memory and summary tests feed values in and compare exact text. Every
// test builds its own objects, so none depends on another having run.
struct Line {
  test::ScriptedPort port;
  test::FakeKeyboard keys;
  test::FakeClock clock;
  // Declared last because members are built in the order they stand, and this initializer uses the
  // three above it.
  UnattendedLine line{port, &keys, clock};
};

TEST(UnattendedLine, SilenceLongerThanTheStepAllowsIsAKeyUntilTheNextStep) {
  Line l;
  // The limit is exclusive: at 300 ms of silence the step still runs, at 301 ms it is stopped.
  l.line.Arm(300);
  l.clock.elapsedMs += 300;
  EXPECT_FALSE(l.line.KeyWaiting());  // not longer than allowed yet
  l.clock.elapsedMs += 1;
  EXPECT_TRUE(l.line.KeyWaiting());
  // A byte that arrives after the stop is still delivered with status 0, but it does not revive
  // the step; only the next Arm does.
  l.port.Queue({0x61});
  EXPECT_EQ(l.line.Receive(0).status, 0);
  EXPECT_TRUE(l.line.KeyWaiting());  // stays, as a key stays in the buffer
  EXPECT_EQ(l.line.WaitKey(), UnattendedLine::kStopKey);
  EXPECT_TRUE(l.line.Stopped());
  l.line.Arm(300);
  EXPECT_FALSE(l.line.Stopped());
  EXPECT_FALSE(l.line.KeyWaiting());
}

TEST(UnattendedLine, EveryByteEitherWayStartsTheSilenceAgain) {
  Line l;
  // The clock reaches 850 ms under a 300 ms limit. Send at 250 and the byte received at 500 each
  // restart the count, so the checks at 500 and 750 both see 250 ms of silence. The Receive at 750
  // finds nothing queued and restarts nothing, so at 850 the silence is 350 ms and the step ends.
  l.line.Arm(300);
  l.clock.elapsedMs += 250;
  l.line.Send(0, 'r');
  l.clock.elapsedMs += 250;
  EXPECT_FALSE(l.line.KeyWaiting());
  l.port.Queue({1});
  l.line.Receive(0);
  l.clock.elapsedMs += 250;
  EXPECT_FALSE(l.line.KeyWaiting());
  l.line.Receive(0);  // a failed attempt is no activity
  l.clock.elapsedMs += 100;
  EXPECT_TRUE(l.line.KeyWaiting());
  EXPECT_EQ(l.port.sent, std::vector<uint8_t>{'r'});
}

TEST(UnattendedLine, OnlyEscCountsAndNoKeyReachesTheLink) {
  Line l;
  l.line.Arm(1000);
  // Asking for a waiting key also empties the keyboard buffer: q, the blank and the Up key are
  // taken and dropped. If they were left there, or reported, a stray key press would end a wait as
  // the silence does.
  l.keys.Type("q ");
  l.keys.TypeExtended(0x48);  // Up, whose scan code is 'H'
  EXPECT_FALSE(l.line.KeyWaiting());
  EXPECT_TRUE(l.keys.keys.empty());
  EXPECT_FALSE(l.line.EscPressed());
  l.keys.TypeExtended(27);  // an Alt key with the code of ESC after its 0
  // An extended key is a 0 followed by its code, and the two have to be read as a pair. Taken
  // singly, the 27 would pass for ESC and stop the read-out.
  EXPECT_FALSE(l.line.PollEsc());
  l.keys.Type("\x1b");
  EXPECT_TRUE(l.line.KeyWaiting());
  EXPECT_TRUE(l.line.EscPressed());
  // Arm clears a stop caused by silence, as the first test shows, but not one caused by ESC.
  // Without that difference the operator's ESC would end one step and the read-out would go on
  // with the next.
  l.line.Arm(1000);  // ESC ends every later step at once
  EXPECT_TRUE(l.line.Stopped());
}

TEST(UnattendedLine, WaitKeyWaitsForTheSilenceWithoutSpinning) {
  Line l;
  l.line.Arm(200);
  // The test does not move the clock here, so the time has to pass inside WaitKey. Fewer than 20
  // pauses for more than 200 ms means they average above 10 ms, which a loop polling every
  // millisecond would fail.
  EXPECT_EQ(l.line.WaitKey(), UnattendedLine::kStopKey);
  EXPECT_GT(l.clock.elapsedMs, 200);
  EXPECT_LT(l.clock.pauses.size(), 20u);
}

TEST(PlainConsole, ProgressInPlaceAndTrailingBlanksAreLeftOutOfAPipe) {
  test::FakeConsole out;
  PlainConsole con(out, false);
  con.Write("UKUPNO: 3\r\n");
  // A carriage return without a line feed starts the line over, so 1, 2 and 3 are each overwritten
  // in turn and none reaches the pipe. The \r\n of the write before is an ordinary line end and is
  // kept.
  con.Write("\r  1");
  con.Write("\r  2\r  3");
  con.Write("\r");
  con.WriteLine("  transfer ok");
  // Blanks are judged by the whole line, not by the single write: these two writes hold nothing
  // else, so only the line end comes out.
  con.Write(" ");
  con.Write("    ");
  con.WriteLine();
  // This blank survives because more text follows it on the same line; dropping blanks at the end
  // of each write would give "97connected 97".
  con.Write("97 ");
  con.WriteLine("connected 97");
  EXPECT_EQ(out.text, "UKUPNO: 3\r\n  transfer ok\r\n\r\n97 connected 97\r\n");
}

TEST(PlainConsole, OnATerminalEverythingGoesOnAndMutedNothing) {
  test::FakeConsole out;
  PlainConsole con(out, true);
  con.Write("\r  1\r  2 ");
  // Muting swallows the error line together with its line end, so the x written afterwards
  // continues right behind "2 ". The blank there also shows that a terminal gets trailing blanks
  // at once.
  con.SetMuted(true);
  con.WriteLine("COM1: No such file or directory");
  con.SetTextAttribute(14);
  con.SetMuted(false);
  con.WriteLine("x");
  EXPECT_EQ(out.text, "\r  1\r  2 x\r\n");
  EXPECT_EQ(out.log, "\r  1\r  2 x\r\n");
}

// The arguments are taken by value because argv needs writable characters, and its pointers lead
// into this copy. No program name is put in front: the first element is already read as an option,
// so {"--read-out"} alone selects that mode.
UnattendedRequest Parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return FindUnattendedRequest(static_cast<int>(argv.size()), argv.data());
}

TEST(UnattendedRequest, TheCommandLine) {
  using Mode = UnattendedRequest::Mode;
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    bool safe;
    std::string archive;
    std::string error;  // a part of it
  };
  // Options may come in any order. In the second row --safe is given but safe stays false, since
  // no unattended mode was asked for. An empty --archive value counts as a missing one, and the
  // last row shows the operator program's own options being accepted beside --read-out.
  const Case cases[] = {
      {{}, Mode::None, false, "", ""},
      {{"/2", "--safe"}, Mode::None, false, "", ""},  // the operator's program
      {{"--read-out"}, Mode::ReadOut, false, "", ""},
      {{"/2", "--read-out", "--safe"}, Mode::ReadOut, true, "", ""},
      {{"--station", "--archive", "a.db"}, Mode::Station, false, "a.db", ""},
      {{"--archive", "b.db", "--safe", "--station"}, Mode::Station, true, "b.db", ""},
      {{"--station", "--archive"}, Mode::Station, false, "", "needs the archive"},
      {{"--station", "--archive", ""}, Mode::Station, false, "", "needs the archive"},
      {{"--read-out", "--archive", "a.db"}, Mode::ReadOut, false, "a.db", ""},
      {{"--read-out", "--station"}, Mode::Station, false, "", "cannot be given together"},
      {{"--station", "--archive", "a.db", "--reset-when-full", "90"},
       Mode::Station,
       false,
       "a.db",
       ""},
      {{"--station", "--reset-when-full", "90"}, Mode::Station, false, "", "needs --archive"},
      {{"--read-out", "--archive", "a", "--reset-when-full", "90"},
       Mode::ReadOut,
       false,
       "",
       "option of --station"},
      {{"--station", "--archive", "a", "--reset-when-full", "0"},
       Mode::Station,
       false,
       "",
       "from 1 to 100"},
      {{"--station", "--archive", "a", "--reset-when-full", "101"},
       Mode::Station,
       false,
       "",
       "from 1 to 100"},
      {{"--station", "--archive", "a", "--reset-when-full", "9x"},
       Mode::Station,
       false,
       "",
       "from 1 to 100"},
      {{"--station", "--archive", "a", "--reset-when-full"},
       Mode::Station,
       false,
       "",
       "needs a value"},
      {{"--read-out", "--archive", "a", "--limit", "-1"}, Mode::ReadOut, false, "", "above 0"},
      {{"--read-out", "--archive", "a", "--investigate", "6,x"},
       Mode::ReadOut,
       false,
       "",
       "a monthly one"},
      {{"--read-out", "--limit", "20"}, Mode::ReadOut, false, "", "go with --archive"},
      {{"--station", "--allow-network-archive"}, Mode::Station, false, "", "goes with --archive"},
      {{"--station", "--archive", "a.db", "--allow-network-archive"},
       Mode::Station,
       false,
       "a.db",
       ""},
      // A read-out that files nothing because its --archive was not read
      // would go unnoticed: every other word is wrong usage, and a value
      // after '=' is not shown (it may hold a password).
      {{"--station", "--archive=postgresql://u:pw@h/db"},
       Mode::Station,
       false,
       "",
       "unknown option --archive=..."},
      {{"--read-out", "--archiv", "a.db"}, Mode::ReadOut, false, "", "unknown option --archiv"},
      {{"--read-out", "a.db"}, Mode::ReadOut, false, "", "unknown argument a.db"},
      {{"--station", "--archive", "a.db", "--archive", "b.db"},
       Mode::Station,
       false,
       "",
       "--archive given twice"},
      {{"--station", "--limit", "1", "--archive", "a", "--limit", "2"},
       Mode::Station,
       false,
       "",
       "--limit given twice"},
      {{"--port", "COM3", "/2", "/800", "/?", "--read-out"}, Mode::ReadOut, false, "", ""},
  };
  for (const Case& c : cases) {
    const UnattendedRequest r = Parse(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    // For wrong usage only the message is compared. The mode, safe and archive columns of those
    // rows are never looked at, so they say nothing about what the request holds after an error.
    if (!c.error.empty()) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      continue;
    }
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.safe, c.safe);
    EXPECT_EQ(r.archive, c.archive);
    // The expected value comes from the arguments themselves, so every row without an error also
    // checks that the flag is off unless it was given.
    EXPECT_EQ(r.networkArchiveAllowed,
              std::find(c.args.begin(), c.args.end(), "--allow-network-archive") != c.args.end());
  }
  // The levels as the yearly report reads them, their defaults when none is given.
  const UnattendedRequest levels = Parse({"--station", "--archive", "a", "--limit", "1.5",
                                          "--investigate", "0.4,0.05", "--reset-when-full", "95"});
  // These are exact comparisons of floating-point numbers, so the parsed text must give the same
  // double as the literal. The value "0.4,0.05" splits at the comma into the yearly and the
  // monthly level.
  EXPECT_EQ(levels.levels.limitMsv, 1.5);
  EXPECT_EQ(levels.levels.investigateMsv, 0.4);
  EXPECT_EQ(levels.levels.investigateMonthMsv, 0.05);
  EXPECT_EQ(levels.resetPercent, 95);
  // A single number replaces the yearly level only; the monthly one keeps its 0.5 and the limit
  // its 20.
  const UnattendedRequest defaults = Parse({"--read-out", "--archive", "a", "--investigate", "3"});
  EXPECT_EQ(defaults.levels.limitMsv, 20);
  EXPECT_EQ(defaults.levels.investigateMsv, 3);
  EXPECT_EQ(defaults.levels.investigateMonthMsv, 0.5);
}

// A full memory writes no more records; within 10 % of full the operator is
// told to reset soon.  90 % of 4064 is 3657.6: 3658 records are within it.
TEST(MemoryFill, TheWordsForAFullAndANearlyFullMemory) {
  struct Case {
    int records;
    // The percentage is cut, not rounded: 4063 of 4064 is 99.98 % and is shown as 99, so a memory
    // with room for one more record never reads as 100 %. The line is the text indented by two
    // blanks, with the advice after a dash; below the threshold both are empty.
    std::string text, line;
  } const cases[] = {
      {0, "", ""},
      {3657, "", ""},
      {3658, "memorija skoro puna: 3658 od 4064 zapisa (90 %)",
       "  memorija skoro puna: 3658 od 4064 zapisa (90 %) - uskoro resetirati dozimetar"},
      {4063, "memorija skoro puna: 4063 od 4064 zapisa (99 %)",
       "  memorija skoro puna: 4063 od 4064 zapisa (99 %) - uskoro resetirati dozimetar"},
      {4064, "memorija puna: 4064 od 4064 zapisa",
       "  memorija puna: 4064 od 4064 zapisa - doza nakon zadnjeg zapisa nema vremena, "
       "resetirati dozimetar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    EXPECT_EQ(MemoryFillText(c.records), c.text);
    EXPECT_EQ(MemoryFillLine(c.records), c.line);
  }
}

TEST(ReadOutResult, SummaryLinesAndExitCodes) {
  ReadOutResult r;
  r.when = DateTime{2026, 12, 5, 6, 9, 9, 3, 7, 0};
  r.identified = true;
  r.dosimeter = 1234;
  r.user = "Horvat Ivan";
  r.records = 4064;
  r.dose = "7.0 uSv";
  r.files = {"2340512T.KEX", "2340512T.TXT"};
  r.outcome = ReadOutOutcome::Saved;
  const std::string saved =
      "Dozimetar broj: 1234  Korisnik: Horvat Ivan  zapisa: 4064  ukupna doza: 7.0 uSv  "
      "datoteke: 2340512T.KEX 2340512T.TXT";
  EXPECT_EQ(ReadOutSummaryLine(r), saved);
  // With true the date goes in front, with false the time alone. Hours, minutes and seconds are
  // padded to two digits, the day is not: 5.12.2026. but 09:03:07.
  EXPECT_EQ(StationResultLine(r, true), "5.12.2026. 09:03:07  " + saved);
  r.archiveText = "arhivirano";
  r.alertText = "ISTRAŽNA RAZINA: mjesec 0.720 mSv (razina 0.5 mSv)";
  r.resetText = "resetirano";
  EXPECT_EQ(StationResultLine(r, false), "09:03:07  " + saved +
                                             "  arhivirano  ISTRAŽNA RAZINA: mjesec 0.720 mSv "
                                             "(razina 0.5 mSv)  resetirano");
  r.memory = "memorija puna: 4064 od 4064 zapisa";
  // The archive, alert and reset texts are still set here, yet the expected line has none of them:
  // only StationResultLine appends those. The memory warning belongs to the summary itself and
  // stands between the dose and the files.
  EXPECT_EQ(ReadOutSummaryLine(r),
            "Dozimetar broj: 1234  Korisnik: Horvat Ivan  zapisa: 4064  ukupna doza: 7.0 uSv  "
            "memorija puna: 4064 od 4064 zapisa  datoteke: 2340512T.KEX 2340512T.TXT");
  r.memory.clear();

  r.archiveText = r.alertText = r.resetText = "";
  // When only some files were saved, the line still identifies the dosimeter and names the file
  // that was written, and the reason comes last after GRESKA.
  r.outcome = ReadOutOutcome::SaveFailed;
  r.files = {"2340512T.KEX"};
  r.why = "2340512T.TXT nije zapisana";
  EXPECT_EQ(ReadOutSummaryLine(r),
            "Dozimetar broj: 1234  Korisnik: Horvat Ivan  zapisa: 4064  ukupna doza: 7.0 uSv  "
            "datoteke: 2340512T.KEX  GRESKA: 2340512T.TXT nije zapisana");

  // A result that never identified an instrument prints the reason alone, with no number, user or
  // zero record count that could be taken for a reading.
  ReadOutResult none;
  none.why = "no connection";
  EXPECT_EQ(ReadOutSummaryLine(none), "GRESKA: no connection");

  // Each outcome keeps its own code. The fault matrix accepts only 3 and 4 for a damaged transfer,
  // so renumbering these breaks that test too; 5 means the data was read but not saved.
  EXPECT_EQ(ExitCodeOf(ReadOutOutcome::Saved), 0);
  EXPECT_EQ(ExitCodeOf(ReadOutOutcome::NoAnswer), 3);
  EXPECT_EQ(ExitCodeOf(ReadOutOutcome::TransferFailed), 4);
  EXPECT_EQ(ExitCodeOf(ReadOutOutcome::SaveFailed), 5);
}

}  // namespace
}  // namespace dz
