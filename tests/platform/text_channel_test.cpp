// The text channel on this machine's real files, printer devices and print
// commands.
#include "output/text_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/posix_atomic_file.h"
#include "platform/linux/posix_text_outputs.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "text/cp852.h"

namespace dz {
namespace {

class TextChannelTest : public test::ScratchDirTest {
 protected:
  // The search resumes one character after each hit, so overlapping occurrences would be counted
  // too.
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Counts what lies in the scratch directory, which is how the tests notice a temporary copy that
  // was left behind.
  size_t Entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  }
  // Writes `text` through a channel opened on `name`; the result of Close.
  bool WriteThrough(const std::string& name, const std::string& text) {
    // Close is called after a failed Open as well, so that whatever the channel reports on closing
    // reaches the console, and its result is what the test sees.
    if (!channel.Open(name)) return channel.Close();
    channel.Write(text);
    return channel.Close();
  }

  test::FakeConsole console;
  Settings settings;
  // These members are built in this order because `outputs` refers to `files`, and `channel`
  // refers to `console`, `settings` and `outputs`.
  PosixAtomicFileWriter files;
  PosixTextOutputs outputs{files};
  TextChannel channel{console, settings, outputs};
};

TEST_F(TextChannelTest, ConsoleShowsTextAndInstrumentBytesSafely) {
  ASSERT_TRUE(channel.Open("CON"));
  EXPECT_TRUE(channel.IsConsole());
  channel.WriteLine("  Korisnik:");
  // an escape sequence and a bell
  WriteInstrumentText(channel, "Ivo\x1B[2J\x07\x7F\xE6", /*asStored=*/true);
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(console.text, "  Korisnik:\r\nIvo?[2J??\xC5\xA0");  // 0xE6 is "Š"
}

TEST_F(TextChannelTest, FileKeepsInstrumentBytesAndReplacesTheOldFile) {
  const std::string path = Path("IZLAZ.TXT");
  std::ofstream(path) << "an older and much longer report that must go entirely";
  ASSERT_TRUE(channel.Open(path));
  EXPECT_FALSE(channel.IsConsole());
  channel.WriteLine("line");
  WriteInstrumentText(channel, "\x01\xE6", /*asStored=*/true);  // as a data file holds them
  // Nothing has replaced the old file while it is written.
  EXPECT_EQ(Read(path), "an older and much longer report that must go entirely");
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(Read(path), "line\r\n\x01\xE6");
  EXPECT_EQ(Entries(), 1u);  // the temporary copy became the file
  EXPECT_EQ(console.text, "");
}

TEST_F(TextChannelTest, LargeTextArrivesWhole) {
  std::string text;
  // The text comes to 268890 bytes, more than the 64 KiB a Linux pipe holds by default, so the
  // print command below can receive it whole only if writing goes on after the pipe has filled.
  for (int i = 0; i < 20000; ++i) text += "record " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteThrough(Path("big.txt"), text));
  EXPECT_EQ(Read(Path("big.txt")), text);

  // A leading bar makes the rest of the setting a shell command that reads the text on its
  // standard input. The quotes keep the path in one piece.
  settings.lpt1 = "|cat > '" + Path("printed") + "'";
  ASSERT_TRUE(WriteThrough("LPT1", text));
  EXPECT_EQ(Read(Path("printed")), text);
}

TEST_F(TextChannelTest, AbandonedTextReachesNoFileAndNoPrinter) {
  // A summary whose instrument stopped answering: what was written of it
  // goes nowhere, on any kind of channel.
  std::ofstream(Path("OLD.KEX")) << "older";
  settings.lpt1 = "|cat > '" + Path("printed") + "'";
  settings.lpt2 = Path("lpt2.txt");
  struct Case {
    const char* name;
    std::string target;   // where text would arrive
    const char* outcome;  // the console's last line
  } const cases[] = {
      {"OLD.KEX", Path("OLD.KEX"),
       "nije zapisana. Prijasnja datoteka tog imena ostaje nepromijenjena."},
      {"LPT1", Path("printed"), "  Ispis na LPT1 nije obavljen."},
      {"LPT2", Path("lpt2.txt"), "  Ispis na LPT2 nije obavljen."},
  };
  for (const Case& c : cases) {
    console.Clear();
    // Only the file case needs the scratch directory in front; the printer names are passed as
    // they are and resolved through the settings.
    const std::string name = c.name == std::string("OLD.KEX") ? Path(c.name) : c.name;
    ASSERT_TRUE(channel.Open(name)) << c.name;
    channel.WriteLine("  Dozimetar broj: 1234");
    // Abandon falls between two lines on purpose: the text before it must be withdrawn and the
    // text after it ignored.
    channel.Abandon("podaci s instrumenta nisu procitani");
    channel.WriteLine("  ukupna doza:      0.00 mR");
    EXPECT_TRUE(channel.Failed());
    EXPECT_FALSE(channel.Close()) << c.name;
    const std::string arrived = Read(c.target);
    // The content is checked and not whether the target exists, since a shell redirection can
    // create an empty file without any text arriving.
    EXPECT_EQ(arrived.find("Dozimetar"), std::string::npos) << c.name << ": " << arrived;
    EXPECT_NE(console.text.find(": podaci s instrumenta nisu procitani\r\n"), std::string::npos)
        << console.text;
    EXPECT_NE(console.text.find(c.outcome), std::string::npos) << console.text;
  }
  EXPECT_EQ(Read(Path("OLD.KEX")), "older");
  // The screen is no channel to abandon: its text is already shown.
  console.Clear();
  ASSERT_TRUE(channel.Open("CON"));
  channel.Abandon("podaci s instrumenta nisu procitani");
  EXPECT_FALSE(channel.Failed());
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(console.text, "");
}

TEST_F(TextChannelTest, PrinterSettingsChooseTheTarget) {
  settings.lpt1 = Path("lpt1.txt");
  // After storing its input the command prints a line of its own, as a spooler would. The console
  // is expected to show that line indented by two spaces and ended with CR LF.
  settings.lpt2 = "|cat > '" + Path("lpt2.txt") + "'; echo 'request id is lp-7 (1 file(s))'";
  ASSERT_TRUE(WriteThrough("LPT1", "one\r\n"));
  ASSERT_TRUE(WriteThrough("LPT2", "two\r\n"));
  EXPECT_EQ(Read(Path("lpt1.txt")), "one\r\n");
  EXPECT_EQ(Read(Path("lpt2.txt")), "two\r\n");
  // What the print command says is shown to the operator.
  EXPECT_EQ(console.text, "  request id is lp-7 (1 file(s))\r\n");
}

TEST_F(TextChannelTest, FailuresAreReportedWithNameAndReason) {
  std::string bigText(200000, 'x');  // more than a pipe holds
  ASSERT_EQ(mkdir(Path("adir").c_str(), 0755), 0);
  // Opening a FIFO for writing without blocking fails with "No such device or address" when no
  // process has it open for reading; a blocking open would wait for a reader.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  struct Case {
    std::string name, lpt1, text, message;
  };
  // Each message is searched for as a part of the console text, so a case may give only the
  // portion that matters, as the one ended by a signal does.
  const Case cases[] = {
      {Path("adir"), "", "x",
       "  Greska: datoteka " + Path("adir") +
           " se ne moze otvoriti: Is a directory\r\n"
           "  Datoteka " +
           Path("adir") + " nije zapisana.\r\n"},
      {Path("none/X.TXT"), "", "x",
       "  Greska: datoteka " + Path("none/X.TXT") +
           " se ne moze otvoriti: No such file or directory\r\n"},
      {"LPT1", "/dev/full", "x",
       "  Greska: ispis na LPT1 (/dev/full) nije uspio: No space left on device\r\n"
       "  Ispis na LPT1 nije obavljen.\r\n"},
      {"LPT1", "|exit 3", "x",
       "  Greska: ispis na LPT1 (|exit 3) nije uspio: naredba je zavrsila sa statusom 3\r\n"},
      // A command that is not there: the shell's own words, then the status.
      {"LPT1", "|no-such-print-command-here", "x",
       "no-such-print-command-here: not found\r\n  Greska: ispis na LPT1 "
       "(|no-such-print-command-here) nije uspio: naredba je zavrsila sa statusom 127\r\n"},
      // A command that ends with status 0 without reading a long text.
      {"LPT1", "|true", bigText,
       "  Greska: ispis na LPT1 (|true) nije uspio: naredba je prestala primati tekst (Broken "
       "pipe)\r\n"},
      {"LPT1", "|kill -TERM $$", "x", "nije uspio: naredba je prekinuta signalom 15 (Terminated)"},
      // A FIFO nobody reads fails at once rather than hanging the program.
      {"LPT1", Path("fifo"), "x",
       "  Greska: pisac LPT1 (" + Path("fifo") +
           ") se ne moze otvoriti: No such device or address"},
      {"LPT1", "", "x", "  Greska: pisac LPT1 () nije podesen"},
  };
  for (const Case& c : cases) {
    settings.lpt1 = c.lpt1;
    console.Clear();
    EXPECT_FALSE(WriteThrough(c.name, c.text)) << c.name << " " << c.lpt1;
    EXPECT_TRUE(channel.Failed());
    // The channel must be closed even after a failure, because the next case opens the same object
    // again.
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_NE(console.text.find(c.message), std::string::npos) << console.log;
    // FakeConsole logs each attribute change as a marker, so this finds an error that starts right
    // after attribute 140 was set. The next check shows that 14 was set last.
    EXPECT_NE(console.log.find("{140}  Greska"), std::string::npos);
    EXPECT_EQ(console.attribute, 14);
    // WriteThrough passes through Open, Write and Close, and a failure seen in one step must not
    // be reported again by the next.
    EXPECT_EQ(Count(console.log, "  Greska"), 1u) << console.log;  // one error, once
  }
  EXPECT_EQ(Entries(), 2u);  // adir and fifo: no temporary copies left
}

TEST_F(TextChannelTest, StuckPrintCommandTimesOut) {
  // The limit is cut to 200 ms so that both ways of getting stuck can be tested quickly.
  channel.SetStallTimeoutMs(200);
  struct Case {
    std::string lpt1, text, reason;
  };
  // The first command never reads, so 200000 bytes fill the pipe and the write stalls. The second
  // reads everything and then stays alive, so the wait for its end runs out. With exec the sleep
  // replaces the shell and is itself the process to be stopped.
  const Case cases[] = {
      {"|exec sleep 10", std::string(200000, 'x'), "nije uspio: ne prima tekst vec 200 ms"},
      {"|cat >/dev/null; exec sleep 10", "x",
       "nije uspio: naredba nije zavrsila u 200 ms i prekinuta je"},
  };
  for (const Case& c : cases) {
    settings.lpt1 = c.lpt1;
    console.Clear();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteThrough("LPT1", c.text));
    // Three seconds is far above the 200 ms limit and far below the 10 seconds of sleep, so
    // passing means that the command was not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_NE(console.text.find(c.reason), std::string::npos) << console.text;
  }
}

TEST_F(TextChannelTest, ChannelLeftOpenLeavesNothingBehind) {
  const std::string path = Path("X.TXT");
  std::ofstream(path) << "older";
  {
    // A second channel in its own block is destroyed without Close, as happens when the program
    // leaves a report halfway. The destructor must drop the temporary copy and leave the older
    // file alone.
    TextChannel abandoned(console, settings, outputs);
    ASSERT_TRUE(abandoned.Open(path));
    abandoned.Write("half a report");
  }
  EXPECT_EQ(Read(path), "older");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace dz
