// The terminal keyboard on a real pipe: keys as the PC delivered them, lone
// ESC told from a sequence by a short wait, end of input handled.
#include "platform/linux/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace dz {
namespace {

// Feeds TerminalKeyboard through a pipe whose write end plays the typist. Type puts bytes in,
// KeyWaiting looks without taking, WaitKey takes one code, and CloseWriter brings the end of
// input, which the keyboard reports through the callback given to its constructor. The Pipe comes
// first in a test, since the keyboard reads from its descriptor.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  void Type(std::string_view s) { (void)!::write(fds[1], s.data(), s.size()); }
  void CloseWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  int fds[2];
};

TEST(TerminalKeyboard, KeyWaitingNeverBlocksAndNeverConsumes) {
  Pipe pipe;
  TerminalKeyboard kb(pipe.fds[0], [] { FAIL() << "no end of input here"; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(kb.KeyWaiting());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  pipe.Type("a");
  EXPECT_TRUE(kb.KeyWaiting());
  EXPECT_TRUE(kb.KeyWaiting());
  EXPECT_EQ(kb.WaitKey(), 'a');
  EXPECT_FALSE(kb.KeyWaiting());
}

TEST(TerminalKeyboard, DeliversExtendedKeysAsZeroAndScanCodeAndALoneEsc) {
  Pipe pipe;
  TerminalKeyboard kb(pipe.fds[0], [] {});
  // The first four bytes are one key and yield two codes, 0 and 0x51. Nothing follows the last
  // ESC, so it is delivered as a key only after the escape wait.
  pipe.Type("\x1b[6~\x1b");
  EXPECT_TRUE(kb.KeyWaiting()) << "a pending ESC counts as a key";
  EXPECT_EQ(kb.WaitKey(), 0);
  EXPECT_EQ(kb.WaitKey(), 0x51);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kb.WaitKey(), 27);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(KeyDecoder::kEscapeWaitMs - 5));
  kb.Unread(0x42);
  EXPECT_EQ(kb.WaitKey(), 0x42);
}

TEST(TerminalKeyboard, EndOfInputIsReportedOnce) {
  Pipe pipe;
  int ends = 0;
  TerminalKeyboard kb(pipe.fds[0], [&] { ++ends; });
  pipe.Type("x");
  // The x stays in the pipe after the writer closes, so it is delivered before the end is noticed.
  pipe.CloseWriter();
  EXPECT_EQ(kb.WaitKey(), 'x');
  EXPECT_FALSE(kb.KeyWaiting());
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace dz
