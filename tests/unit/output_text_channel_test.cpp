// The text channel's own policy on the fake outputs: which words each failure
// of a file, printer device or print command gets, that the first failure is
// the one reported, and that a stuck or abandoned print command is stopped.
#include <gtest/gtest.h>

#include "output/text_channel.h"
#include "support/fakes.h"

namespace dz::test {
namespace {

class TextChannelPolicy : public ::testing::Test {
 protected:
  // Writes a line through a channel on `name`; the result of Close.
  bool WriteThrough(FakeTextOutputs& outputs, const std::string& name) {
    TextChannel channel(console, settings, outputs);
    if (!channel.Open(name)) return channel.Close();
    channel.WriteLine("  Dozimetar broj: 1234");
    return channel.Close();
  }

  FakeConsole console;
  Settings settings;
};

TEST_F(TextChannelPolicy, EachFailureHasItsWords) {
  using R = OutputWrite::Result;
  using How = CommandEnd::How;
  struct Case {
    std::string lpt1;
    OutputWrite write;  // what the printer's writes come back with
    CommandEnd end;     // how a print command ends
    std::string error;
  } const cases[] = {
      {"/dev/usb/lp0",
       {R::Stalled, ""},
       {},
       "  Greska: ispis na LPT1 (/dev/usb/lp0) nije uspio: ne prima tekst vec 30 s\r\n"},
      {"|lp",
       {R::Stalled, ""},
       {How::Signalled, 9, "Killed", "", false},
       "  Greska: ispis na LPT1 (|lp) nije uspio: ne prima tekst vec 30 s\r\n"},
      {"|lp",
       {R::ReaderGone, "Broken pipe"},
       {},
       "  Greska: ispis na LPT1 (|lp) nije uspio: naredba je prestala primati tekst (Broken "
       "pipe)\r\n"},
      {"|lp",
       {},
       {How::Unknown, 0, "No child processes", "", false},
       "  Greska: ispis na LPT1 (|lp) nije uspio: status naredbe se ne moze doznati (No child "
       "processes)\r\n"},
      {"|lp",
       {},
       {How::TimedOut, 0, "", "", false},
       "  Greska: ispis na LPT1 (|lp) nije uspio: naredba nije zavrsila u 30 s i prekinuta je\r\n"},
      {"|lp",
       {},
       {How::Signalled, 15, "Terminated", "", false},
       "  Greska: ispis na LPT1 (|lp) nije uspio: naredba je prekinuta signalom 15 "
       "(Terminated)\r\n"},
      // A command that fails after text it did not take: its status is the news.
      {"|lp",
       {R::ReaderGone, "Broken pipe"},
       {How::Exited, 3, "", "lp: no printer\n", false},
       "  lp: no printer\r\n{140}  Greska: ispis na LPT1 (|lp) nije uspio: naredba je zavrsila "
       "sa statusom 3\r\n"},
  };
  for (const Case& c : cases) {
    FakeTextOutputs outputs;
    settings.lpt1 = c.lpt1;
    const std::string target = c.lpt1[0] == '|' ? c.lpt1.substr(1) : c.lpt1;
    if (c.lpt1[0] != '|') outputs.devices[target];
    if (c.write.result != R::Written) outputs.writeResults[target] = c.write;
    outputs.commandEnds[target] = c.end;
    console.Clear();
    EXPECT_FALSE(WriteThrough(outputs, "LPT1")) << c.error;
    EXPECT_NE(console.log.find(c.error), std::string::npos) << console.log;
    EXPECT_TRUE(console.text.ends_with("  Ispis na LPT1 nije obavljen.\r\n")) << console.text;
    EXPECT_EQ(console.attribute, 14);
    // A command that took no text for the stall time is stopped at once.
    if (c.lpt1 == "|lp" && c.write.result == R::Stalled) {
      EXPECT_EQ(outputs.killed.count("lp"), 1u);
    }
  }
}

TEST_F(TextChannelPolicy, TheFirstFailureOfAFileIsTheOneReported) {
  struct Case {
    std::string FakeFileWriter::*step;
    const char* error;
  } const cases[] = {
      {&FakeFileWriter::failBegin,
       "  Greska: datoteka X.KEX se ne moze otvoriti: Permission denied\r\n"},
      {&FakeFileWriter::failWrite,
       "  Greska: pisanje datoteke X.KEX nije uspjelo: Permission denied\r\n"},
      {&FakeFileWriter::failCommit,
       "  Greska: zatvaranje datoteke X.KEX nije uspjelo: Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    FakeTextOutputs outputs;
    outputs.files.files["X.KEX"] = "older";
    outputs.files.*c.step = "Permission denied";
    console.Clear();
    EXPECT_FALSE(WriteThrough(outputs, "X.KEX"));
    EXPECT_EQ(console.text, std::string(c.error) +
                                "  Datoteka X.KEX nije zapisana. Prijasnja datoteka tog imena "
                                "ostaje nepromijenjena.\r\n");
    EXPECT_EQ(outputs.files.files["X.KEX"], "older");
  }
  // Abandoned text is the first failure: the save is not even tried.
  FakeTextOutputs outputs;
  outputs.files.failCommit = "Input/output error";
  console.Clear();
  TextChannel channel(console, settings, outputs);
  ASSERT_TRUE(channel.Open("Y.KEX"));
  channel.Abandon("podaci s instrumenta nisu procitani");
  EXPECT_FALSE(channel.Close());
  EXPECT_EQ(console.text,
            "  Greska: pisanje datoteke Y.KEX nije uspjelo: podaci s instrumenta nisu procitani\r\n"
            "  Datoteka Y.KEX nije zapisana.\r\n");
  EXPECT_TRUE(outputs.files.files.empty());
}

}  // namespace
}  // namespace dz::test
