// The text channel's outputs on Windows under Wine: print commands through
// cmd.exe and a pipe, devices written directly, and a spooler printer that
// is not there reported in words.
#include <gtest/gtest.h>

#include <chrono>

#include "output/text_channel.h"
#include "platform/win32/win32_text_outputs.h"
#include "settings/settings.h"
#include "support/fakes.h"

namespace dz {
namespace {

// The whole name decides, not a part of it: "lpt2:" counts despite its lower case and colon, while
// "LPT10", "printers" and a path ending in lpt1.txt remain ordinary files.
TEST(Win32TextOutputs, NamesPrintersAndDevices) {
  Win32TextOutputs outputs;
  for (const char* special : {"printer", "printer:Ured HP", "LPT1", "lpt2:", "PRN", "NUL",
                              "\\\\.\\LPT1", "\\\\server\\printer"}) {
    EXPECT_TRUE(outputs.IsSpecialFile(special)) << special;
  }
  for (const char* file : {"IZLAZ.TXT", "C:\\ispis\\lpt1.txt", "LPT10", "printers", "COMX"}) {
    EXPECT_FALSE(outputs.IsSpecialFile(file)) << file;
  }
  std::string name;
  EXPECT_TRUE(SpoolerPrinterName("printer", name));
  EXPECT_EQ(name, "");
  // The string from the call before is reused, so its contents must be replaced; everything after
  // the colon is the name, space included.
  EXPECT_TRUE(SpoolerPrinterName("printer:Ured HP", name));
  EXPECT_EQ(name, "Ured HP");
}

TEST(Win32TextOutputs, ACommandGetsTheTextAndItsEndIsReported) {
  Win32TextOutputs outputs;
  std::string reason;
  auto command = outputs.StartCommand("more", reason);
  ASSERT_TRUE(command) << reason;
  EXPECT_EQ(command->Write("prvi red\r\ndrugi red\r\n", 5000).result, OutputWrite::Result::Written);
  // more reads until its input ends, so Exited within the 10 seconds also shows that the pipe to
  // it was closed.
  const CommandEnd end = command->Finish(10000);
  EXPECT_EQ(end.how, CommandEnd::How::Exited);
  EXPECT_EQ(end.number, 0);
  EXPECT_NE(end.output.find("drugi red"), std::string::npos) << end.output;
  EXPECT_FALSE(end.outputCut);

  // A command that fails by itself still counts as Exited. Only the number tells it from success,
  // so callers must check both.
  command = outputs.StartCommand("exit 3", reason);
  ASSERT_TRUE(command) << reason;
  const CommandEnd failed = command->Finish(10000);
  EXPECT_EQ(failed.how, CommandEnd::How::Exited);
  EXPECT_EQ(failed.number, 3);
}

TEST(Win32TextOutputs, ACommandThatReadsNothingStallsAndIsStopped) {
  Win32TextOutputs outputs;
  std::string reason;
  // ping waits about a second between its 30 echoes, so it runs for nearly half a minute, and it
  // never reads its input.
  auto command = outputs.StartCommand("ping -n 30 127.0.0.1 >NUL", reason);
  ASSERT_TRUE(command) << reason;
  // At 262144 bytes the page is meant to be more than a pipe takes without a reader, so the write
  // has to give up at its 300 ms limit.
  const std::string page(256 * 1024, 'x');
  const OutputWrite w = command->Write(page, 300);
  EXPECT_TRUE(w.result == OutputWrite::Result::Stalled ||
              w.result == OutputWrite::Result::ReaderGone)
      << int(w.result) << " " << w.reason;
  // The clock starts after the write, so only Finish is timed. ping runs as a child of the shell;
  // a Finish that waited for it to end by itself would take far more than 5 seconds.
  const auto start = std::chrono::steady_clock::now();
  const CommandEnd end = command->Finish(300);
  EXPECT_EQ(end.how, CommandEnd::How::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
      << "the command, or what it started, was not stopped";
}

TEST(Win32TextOutputs, DevicesAndMissingPrintersSayWhy) {
  Win32TextOutputs outputs;
  std::string reason;
  auto nul = outputs.OpenDevice("NUL", reason);
  ASSERT_TRUE(nul) << reason;
  EXPECT_EQ(nul->Write("tekst\r\n", 1000).result, OutputWrite::Result::Written);
  EXPECT_EQ(nul->Close(), "");

  // A message left from an earlier call would satisfy the check below, so the string is emptied
  // first.
  reason.clear();
  EXPECT_FALSE(outputs.OpenDevice("\\\\.\\NoSuchDevice", reason));
  EXPECT_FALSE(reason.empty());

  reason.clear();
  EXPECT_FALSE(outputs.OpenDevice("printer:Nema ga", reason));
  // Searching back from position 0 can match only at the start: the message must begin with the
  // bare printer name, without "printer:".
  EXPECT_EQ(reason.rfind("Nema ga: ", 0), 0u) << reason;
}

// Through the text channel, as a report reaches LPT1: a print command's text
// and status, and a default printer that this machine does not have.
TEST(Win32TextOutputs, TheChannelPrintsThroughThemAndReportsFailures) {
  Win32TextOutputs outputs;
  test::FakeConsole console;
  Settings settings;
  settings.lpt1 = "|more";
  settings.lpt2 = "printer";
  TextChannel channel(console, settings, outputs);
  ASSERT_TRUE(channel.Open("LPT1")) << console.text;
  channel.WriteLine("Izvjestaj");
  EXPECT_TRUE(channel.Close()) << console.text;
  EXPECT_NE(console.text.find("Izvjestaj"), std::string::npos) << "the command's output is shown";

  // The channel already exists, so the next Open has to look the setting up again for the new
  // command to run.
  settings.lpt1 = "|exit 3";
  console.Clear();
  ASSERT_TRUE(channel.Open("LPT1"));
  channel.WriteLine("Izvjestaj");
  // A command's exit code is known only once it ends, so Open succeeds and the failure comes out
  // here. The missing printer below fails at Open already.
  EXPECT_FALSE(channel.Close());
  EXPECT_NE(console.text.find("3"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Ispis na LPT1 nije obavljen."), std::string::npos) << console.text;

  console.Clear();
  EXPECT_FALSE(channel.Open("LPT2"));
  EXPECT_NE(console.text.find("LPT2 (printer)"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Ispis na LPT2 nije obavljen."), std::string::npos) << console.text;
}

}  // namespace
}  // namespace dz
