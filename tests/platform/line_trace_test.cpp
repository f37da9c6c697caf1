// The byte trace never holds the program up: a FIFO that nobody reads is
// refused at once, and a trace that cannot be written (a full disk, a reader
// that stopped reading) is said once on the console and ends.
#include "platform/linux/line_trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/fakes.h"

namespace dz {
namespace {

using Clock = std::chrono::steady_clock;

struct FifoDir {
  FifoDir() {
    char name[] = "/tmp/dz-traceXXXXXX";
    dir = ::mkdtemp(name);
    fifo = dir + "/trace";
    ::mkfifo(fifo.c_str(), 0600);
  }
  ~FifoDir() { std::filesystem::remove_all(dir); }
  std::string dir;
  std::string fifo;
};

TEST(LineTrace, AFifoThatNobodyReadsIsRefusedAtOnce) {
  FifoDir d;
  const auto start = Clock::now();
  PosixLineTrace trace(d.fifo);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(trace.ok());
  EXPECT_EQ(trace.OpenFailure(), "DOZIMETAR_TRACE: " + d.fifo +
                                     ": No such device or address - a FIFO that nobody reads");
}

TEST(LineTrace, TheFirstFailedWriteIsSaidOnceAndEndsTheTrace) {
  test::FakeConsole console;
  PosixLineTrace trace("/dev/full", &console);
  ASSERT_TRUE(trace.ok());
  trace.Event(0, "open /dev/ttyUSB0");
  EXPECT_EQ(console.text,
            "DOZIMETAR_TRACE: /dev/full: No space left on device - the trace ends here\r\n");
  for (int i = 0; i < 10; ++i) trace.Byte(0, "TX", 0x61);
  EXPECT_EQ(console.text.find("DOZIMETAR_TRACE", 1), std::string::npos) << "said once";
}

TEST(LineTrace, AReaderThatStopsReadingDoesNotHoldTheProgramUp) {
  FifoDir d;
  const int reader = ::open(d.fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  test::FakeConsole console;
  PosixLineTrace trace(d.fifo, &console);
  ASSERT_TRUE(trace.ok()) << trace.OpenFailure();
  const auto start = Clock::now();
  for (int i = 0; i < 20000; ++i) trace.Byte(1, "RX", static_cast<uint8_t>(i));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(console.text, "DOZIMETAR_TRACE: " + d.fifo +
                              ": Resource temporarily unavailable - the trace ends here\r\n");
  // What reached the reader are whole lines.
  char buf[65536];
  const ssize_t n = ::read(reader, buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(buf[n - 1], '\n');
  ::close(reader);
}

}  // namespace
}  // namespace dz
