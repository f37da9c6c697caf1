// The text channel's outputs on Windows under Wine: print commands through
// cmd.exe and a pipe, devices written directly, and a spooler printer that
// is not there reported in words.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/win32/win32_text_outputs.h"

namespace dz {
namespace {

// Device names match in either case and with a trailing colon, but only as the whole name: a path
// ending in lpt1.txt, LPT10 and printers are ordinary files.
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
  // Plain "printer" is accepted with an empty name, so the return value and not the name tells
  // whether it is a printer.
  EXPECT_EQ(name, "");
  EXPECT_TRUE(SpoolerPrinterName("printer:Ured HP", name));
  EXPECT_EQ(name, "Ured HP");
}

TEST(Win32TextOutputs, ACommandGetsTheTextAndItsEndIsReported) {
  Win32TextOutputs outputs;
  std::string reason;
  // more copies its input to its output, so finding the second line in the captured output proves
  // that the text went through the pipe.
  auto command = outputs.StartCommand("more", reason);
  ASSERT_TRUE(command) << reason;
  EXPECT_EQ(command->Write("prvi red\r\ndrugi red\r\n", 5000).result, OutputWrite::Result::Written);
  const CommandEnd end = command->Finish(10000);
  EXPECT_EQ(end.how, CommandEnd::How::Exited);
  EXPECT_EQ(end.number, 0);
  EXPECT_NE(end.output.find("drugi red"), std::string::npos) << end.output;
  EXPECT_FALSE(end.outputCut);

  command = outputs.StartCommand("exit 3", reason);
  // A command that ends with an error code still starts successfully; its code appears in what
  // Finish returns.
  ASSERT_TRUE(command) << reason;
  const CommandEnd failed = command->Finish(10000);
  EXPECT_EQ(failed.how, CommandEnd::How::Exited);
  EXPECT_EQ(failed.number, 3);
}

TEST(Win32TextOutputs, ACommandThatReadsNothingStallsAndIsStopped) {
  Win32TextOutputs outputs;
  std::string reason;
  // ping sends its 30 requests about a second apart and ignores its input, so the command would
  // run for about half a minute if left alone.
  auto command = outputs.StartCommand("ping -n 30 127.0.0.1 >NUL", reason);
  ASSERT_TRUE(command) << reason;
  // 262144 bytes, meant to be more than the pipe takes while nobody reads, so the write cannot
  // complete.
  const std::string page(256 * 1024, 'x');
  const OutputWrite w = command->Write(page, 300);
  EXPECT_TRUE(w.result == OutputWrite::Result::Stalled ||
              w.result == OutputWrite::Result::ReaderGone)
      << int(w.result) << " " << w.reason;
  const auto start = std::chrono::steady_clock::now();
  const CommandEnd end = command->Finish(300);
  EXPECT_EQ(end.how, CommandEnd::How::TimedOut);
  // Well below ping's own running time, so finishing within it means the command was ended and not
  // waited out.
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

  // Emptied so that the check below sees words from this call and not from an earlier one.
  reason.clear();
  EXPECT_FALSE(outputs.OpenDevice("\\\\.\\NoSuchDevice", reason));
  EXPECT_FALSE(reason.empty());

  reason.clear();
  EXPECT_FALSE(outputs.OpenDevice("printer:Nema ga", reason));
  // The message must open with the printer's name, without the "printer:" prefix.
  EXPECT_EQ(reason.rfind("Nema ga: ", 0), 0u) << reason;
}

}  // namespace
}  // namespace dz
