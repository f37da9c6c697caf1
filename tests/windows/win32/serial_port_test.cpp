// The COM port service through Wine to a Linux pseudo-terminal, whose far
// end tests/windows/wine/serial_over_pty.py plays: it checks the line settings as
// the Unix side sees them, answers bytes, stays silent, and hangs up.
// Without DOZIMETAR_TEST_COM (the port it mapped) the test is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/win32/win32_serial_port.h"

namespace dz {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTimeoutMs = 100;

// What the far end does with a byte: kCheckLine answers 0 when the line is
// 9600 8N2 raw without flow control (else a bit for each wrong setting),
// kSayNothing gets no answer, kHangUp closes the far end, and every other
// byte comes back as byte ^ 0x5A.
constexpr uint8_t kCheckLine = 0xA5;
constexpr uint8_t kSayNothing = 0xEE;
constexpr uint8_t kHangUp = 0xDD;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Win32SerialPort, OverAPseudoTerminal) {
  const char* com = std::getenv("DOZIMETAR_TEST_COM");
  if (!com || !*com) GTEST_SKIP() << "run by tests/windows/wine/serial_over_pty.py";
  Win32SerialPortService port({com, "COM256"}, kTimeoutMs, nullptr);
  const PortStatus opened = port.Init(0, 0xE7);
  ASSERT_EQ(opened.status, 0) << opened.reason;

  ASSERT_EQ(port.Send(0, kCheckLine).status, 0);
  ReceiveAttempt r = port.Receive(0);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.data, 0) << "wrong line settings, bits " << int(r.data);

  // Every byte value both ways, flow-control and line-end bytes included.
  for (int b = 0; b < 256; ++b) {
    if (b == kCheckLine || b == kSayNothing || b == kHangUp) continue;
    ASSERT_EQ(port.Send(0, static_cast<uint8_t>(b)).status, 0) << b;
    r = port.Receive(0);
    ASSERT_EQ(r.status, 0) << "no answer to " << b;
    EXPECT_EQ(r.data, b ^ 0x5A) << b;
  }

  // A silent instrument: the attempt fails after the time-out, not before.
  ASSERT_EQ(port.Send(0, kSayNothing).status, 0);
  auto start = Clock::now();
  r = port.Receive(0);
  long long ms = MsSince(start);
  EXPECT_NE(r.status, 0);
  EXPECT_GE(ms, kTimeoutMs - 5);
  EXPECT_LT(ms, kTimeoutMs + 250);  // a busy machine may add some; a wait without end would not
  EXPECT_EQ(port.Init(0, 0xE7).status, 0) << "an open, healthy port stays as it is";

  // The far end hangs up: sends fail, attempts still take their time.
  ASSERT_EQ(port.Send(0, kHangUp).status, 0);
  Sleep(200);
  bool sendFailed = false;
  for (int i = 0; i < 3 && !sendFailed; ++i) sendFailed = port.Send(0, 0x61).status != 0;
  EXPECT_TRUE(sendFailed) << "a send on a hung-up line reported success";
  for (int i = 0; i < 3; ++i) {
    start = Clock::now();
    r = port.Receive(0);
    ms = MsSince(start);
    EXPECT_NE(r.status, 0);
    EXPECT_GE(ms, kTimeoutMs - 5) << "a failed attempt came back early: a wait loop would spin";
  }

  // COM2 is COM256, which the test prefix blocks: named with the system's words.
  const PortStatus second = port.Init(1, 0xE7);
  EXPECT_NE(second.status, 0);
  EXPECT_EQ(second.reason.rfind("COM2 (COM256): ", 0), 0u) << second.reason;
}

}  // namespace
}  // namespace dz
