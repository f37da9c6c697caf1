// The serial port service and the link's byte level over a real pseudo-terminal.
#include "platform/linux/serial_port.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "link/port_access.h"
#include "platform/linux/posix_clock.h"
#include "pty_pair.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/replay_port.h"

namespace dz {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
// Runs SerialPortService on the device end of a pseudo-terminal while the test plays the
// instrument on the other end, and checks the byte-level calls above it. Bytes written to the pty
// come out of ReceiveByte, and bytes given to SendByte come out of the pty's Read. InitPort has to
// run before the traffic, and running it again reopens a lost port. A failed attempt lasts about
// the 50 ms time-out below, so timing checks ask for at least 45 ms. The last two tests record the
// traffic in a trace file and read it back.
constexpr int kTimeoutMs = 50;

// User plus system time of the whole process, so 1 s and 500000 us give 1.5. Time spent asleep
// does not count, which lets a test tell waiting from spinning.
double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A Program whose port is the real service on the pty and whose pauses are real.
struct PtyRig {
  explicit PtyRig(LineTrace* trace = nullptr)
      : service({pty.path(), "/nonexistent/COM2"}, kTimeoutMs, trace), t(&service) {
    t->svc.clock.Pause(0);
    InitPort(*t);
  }
  // Declared in the order of need: the service is built from the pty's path and the program from
  // the service, and destruction runs the other way round.
  test::PtyPair pty;
  SerialPortService service;
  test::TestProgram t;
};

TEST(SerialPort, CarriesBytesBothWays) {
  PtyRig rig;
  rig.pty.Write({0x00, 0x7F, 0xFF, 0x6F});
  EXPECT_EQ(ReceiveByte(*rig.t), 0x00);
  EXPECT_EQ(ReceiveByte(*rig.t), 0x7F);
  EXPECT_EQ(ReceiveByte(*rig.t), 0xFF);
  EXPECT_EQ(ReceiveByte(*rig.t), 0x6F);
  EXPECT_FALSE(rig.t->link.AbortFlag);
  for (uint8_t b : {0x00, 0x61, 0xFC, 0x11, 0x13}) SendByte(*rig.t, b);
  EXPECT_EQ(rig.pty.Read(), (Bytes{0x00, 0x61, 0xFC, 0x11, 0x13}))
      << "no byte is taken as flow control";
}

TEST(SerialPort, PausesThreeMillisecondsBeforeEachSentByte) {
  test::PtyPair pty;
  SerialPortService service({pty.path(), ""}, kTimeoutMs, nullptr);
  PosixClock realClock;
  test::TestProgram t(&service);
  // The fake clock records the pause and the real one takes it.
  t.clock.onPause = [&](int ms) { realClock.Pause(ms); };
  InitPort(*t);
  const auto start = Clock::now();
  for (int i = 0; i < 20; ++i) SendByte(*t, static_cast<uint8_t>(i));
  const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The list must hold exactly twenty threes, which also shows that InitPort recorded no pause; 20
  // times 3 ms is the 60 ms below.
  EXPECT_EQ(t.clock.pauses, std::vector<int>(20, 3));
  EXPECT_GE(elapsed, 60.0);
  EXPECT_EQ(pty.Read().size(), 20u);
}

TEST(SerialPort, FlushInputEndsAtTheFirstFailedAttempt) {
  PtyRig rig;
  rig.pty.Write({1, 2, 3, 4, 5});
  ::usleep(20000);
  const auto start = Clock::now();
  // The sleep gives the five bytes time to arrive, so the flush drains them without delay and then
  // waits out one silent attempt.
  FlushInput(*rig.t);
  const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(ms, kTimeoutMs * 0.9);
  EXPECT_LT(ms, kTimeoutMs * 3.0) << "one time-out of silence, not more";
  EXPECT_FALSE(rig.t->link.AbortFlag);
  rig.pty.Write({9});
  EXPECT_EQ(ReceiveByte(*rig.t), 9) << "the flushed bytes are gone";
}

// A receive looks at the keyboard once an attempt has failed and leaves the key there, so the same
// key ends the second receive too. The flag is cleared in between to show that the second call
// sets it itself.
TEST(SerialPort, AWaitingKeyEndsTheReceiveAndStaysInTheBuffer) {
  PtyRig rig;
  test::FakeKeyboard& kb = rig.t.keyboard;
  kb.Type("x");  // the operator pressed a key while the instrument is silent
  const auto start = Clock::now();
  const uint8_t b = ReceiveByte(*rig.t);
  const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_TRUE(rig.t->link.AbortFlag);
  EXPECT_EQ(b, 0) << "a failed attempt yields 0";
  EXPECT_EQ(kb.keys.size(), 1u) << "the key is left for the menu";
  EXPECT_LT(ms, kTimeoutMs * 3.0);
  // Every later receive ends after its first failed attempt while the key waits.
  rig.t->link.AbortFlag = false;
  ReceiveByte(*rig.t);
  EXPECT_TRUE(rig.t->link.AbortFlag);
}

TEST(SerialPort, SafeModeAcknowledgesEveryReceivedByteAlsoAfterAnAbort) {
  PtyRig rig;
  rig.t->link.SafeModeActive = true;
  rig.pty.Write({0x6F, 0x01, 0x02});
  EXPECT_EQ(ReceiveByte(*rig.t), 0x6F);
  SkipTwo(*rig.t);
  EXPECT_EQ(rig.pty.Read(), (Bytes{0xFC, 0xFC, 0xFC})) << "one acknowledgement after each byte";
  rig.t.keyboard.Type("k");
  ReceiveByte(*rig.t);
  EXPECT_TRUE(rig.t->link.AbortFlag);
  EXPECT_EQ(rig.pty.Read(), (Bytes{0xFC})) << "an aborted wait is acknowledged too";
  ReceiveByteNoAck(*rig.t);
  EXPECT_TRUE(rig.pty.Read().empty()) << "the probe reply is never acknowledged";
}

TEST(SerialPort, AHangUpIsAFailedAttemptThatNeverSpinsAndInitReopens) {
  // The program reaches the instrument through a link, as a udev name would.
  char dir[] = "/tmp/dz-serialXXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  const std::string link = std::string(dir) + "/ttyUSB0";
  auto first = std::make_unique<test::PtyPair>();
  ASSERT_EQ(::symlink(first->path().c_str(), link.c_str()), 0);
  SerialPortService service({link, ""}, kTimeoutMs, nullptr);
  test::TestProgram t(&service);
  InitPort(*t);
  first->Write({0x42});
  EXPECT_EQ(ReceiveByte(*t), 0x42);

  first->CloseMaster();  // the adapter is pulled
  // A hung-up terminal reports ready at once, so a loop without a pause would burn the processor.
  // Six attempts must last at least 270 ms together and use less than 50 ms of processor time.
  const double cpu0 = CpuSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < 6; ++i) EXPECT_NE(service.Receive(0).status, 0);
  const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(ms, 6 * kTimeoutMs * 0.9) << "failed attempts last their time-out";
  EXPECT_LT(CpuSeconds() - cpu0, 0.05);

  // Plugged in again: the next InitPort (the next main screen pass) reopens it.
  test::PtyPair second;
  ::unlink(link.c_str());
  // The same name now leads to another device; the service was given only the name, so InitPort
  // has to open it anew.
  ASSERT_EQ(::symlink(second.path().c_str(), link.c_str()), 0);
  InitPort(*t);
  EXPECT_TRUE(t->link.LastPortError.empty());
  second.Write({0x43});
  EXPECT_EQ(ReceiveByte(*t), 0x43);
  ::unlink(link.c_str());
  ::rmdir(dir);
}

TEST(SerialPort, APortThatCannotBeOpenedIsNamedWithTheReason) {
  // /dev/null is not a directory, so a path below it fails with ENOTDIR, while the first path
  // fails with ENOENT.
  SerialPortService service({"/nonexistent/ttyS0", "/dev/null/x"}, kTimeoutMs, nullptr);
  test::TestProgram t(&service);
  InitPort(*t);
  EXPECT_NE(t.console.text.find("COM1 (/nonexistent/ttyS0): No such file or directory"),
            std::string::npos)
      << t.console.text;
  t->link.ComPort = 1;
  t.console.Clear();
  InitPort(*t);
  EXPECT_NE(t.console.text.find("COM2 (/dev/null/x): Not a directory"), std::string::npos)
      << t.console.text;
  const auto start = Clock::now();
  EXPECT_NE(service.Receive(1).status, 0);
  const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(waited, kTimeoutMs * 0.9);
}

// Runs `exchange` on COM1 with a line trace; returns the trace file's path
// (the caller removes it).
std::string TraceOf(const std::function<void(PtyRig&)>& exchange) {
  char path[] = "/tmp/dz-traceXXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  ::close(fd);
  {
    // The trace must outlive the rig, whose service holds a pointer to it. Both are destroyed at
    // the end of this block, before the path is returned, so the caller reads the file after the
    // recording has ended.
    PosixLineTrace trace(path);
    PtyRig rig(&trace);
    exchange(rig);
  }
  return path;
}

TEST(SerialPort, TraceRecordsEveryByteBothWaysWithATimeStamp) {
  const std::string path = TraceOf([](PtyRig& rig) {
    SendByte(*rig.t, 0x61);
    rig.pty.Write({0x6F});
    ReceiveByte(*rig.t);
  });
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  EXPECT_NE(text.find(" COM1 TX 61\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" COM1 RX 6F\n"), std::string::npos) << text;
  EXPECT_LT(text.find("TX 61"), text.find("RX 6F"));
  // "YYYY-MM-DD hh:mm:ss.uuuuuu " before each byte.
  const size_t tx = text.find(" COM1 TX 61");
  // The stamp is 10 + 1 + 8 + 1 + 6 = 26 characters. tx is the space after it, so the six digits
  // lie just before tx and the dot is at tx - 7.
  EXPECT_EQ(text.substr(tx - 26, 26).size(), 26u);
  EXPECT_EQ(text[tx - 7], '.');
  ::unlink(path.c_str());
}

TEST(SerialPort, ATraceIsReadBackAndReplayedAsTheLineWas) {
  const std::string path = TraceOf([](PtyRig& rig) {
    SendByte(*rig.t, 0x76);
    rig.pty.Write({0x7E, 0x0D, 0x0A});
    for (int i = 0; i < 3; ++i) ReceiveByte(*rig.t);
  });
  std::vector<LineRecord> records;
  std::string error;
  ASSERT_TRUE(test::ReadTrace(path, records, error)) << error;
  ::unlink(path.c_str());
  ASSERT_GE(records.size(), 4u);  // an "open" event, then the four bytes
  test::ReplayPort replay(records);
  // The record has the sent 0x76 first, so the replay has nothing to give until that byte is sent.
  EXPECT_NE(replay.Receive(0).status, 0) << "the reply comes after the command";
  replay.Send(0, 0x76);
  for (const uint8_t b : {0x7E, 0x0D, 0x0A}) EXPECT_EQ(replay.Receive(0).data, b);
  EXPECT_EQ(replay.problem, "");
  EXPECT_TRUE(replay.AtEnd());
}

}  // namespace
}  // namespace dz
