// The trace's rule on both systems, on a file that fails when told: the
// lines as the byte-trace records, the first failed write said once on the
// console, and nothing written after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/line_trace.h"
#include "support/fakes.h"
#include "text/line_record.h"

namespace dz {
namespace {

// Replaces only the three hooks that touch the clock and the file, so the rules about formatting,
// stopping and reporting under test are LineTrace's own.
class FakeTraceFile : public LineTrace {
 public:
  // Opened is called once either way; the reason given on failure is the text the last test
  // expects back from OpenFailure.
  FakeTraceFile(Console* console, bool opens) : LineTrace("trace.txt", console) {
    if (opens) {
      Opened(true);
    } else {
      Opened(false, "No such file or directory");
    }
  }
  std::vector<std::string> written;
  // Counted from zero. The default -1 never equals writes, which starts at 0, so by default each
  // write succeeds.
  int failAt = -1;  // the number of the write that fails
  int writes = 0;
  bool closed = false;

 private:
  std::string Stamp() override { return "2026-12-22 09:05:03.123456"; }
  bool WriteWhole(const std::string& text, std::string& reason) override {
    // The count rises before the outcome is known, so writes counts attempts and written holds
    // only successes. With failAt 1 the first call compares 0 and stores its line, the second
    // compares 1 and fails, leaving writes at 2 and one stored line.
    if (writes++ == failAt) {
      reason = "No space left on device";
      return false;
    }
    written.push_back(text);
    return true;
  }
  void CloseFile() override { closed = true; }
};

TEST(LineTracePolicy, LinesAreByteTraceRecords) {
  test::FakeConsole console;
  FakeTraceFile trace(&console, true);
  trace.Byte(0, "TX", 0x61);
  trace.Byte(1, "RX", 0x0A);
  trace.Event(0, "open /dev/ttyUSB0");
  // Must stop the test on a mismatch, because records[0] to records[2] are indexed below.
  ASSERT_EQ(trace.written.size(), 3u);
  std::vector<LineRecord> records;
  for (const std::string& line : trace.written) {
    ASSERT_TRUE(line.ends_with("\n") && !line.ends_with("\r\n")) << line;
    LineRecord r;
    // The parser gets the line without its newline, which the check above has shown to be a bare
    // LF.
    ASSERT_TRUE(ParseLineRecord(line.substr(0, line.size() - 1), r)) << line;
    records.push_back(r);
  }
  EXPECT_EQ(records[0].port, "COM1");
  EXPECT_EQ(records[0].kind, LineRecord::Kind::kSent);
  EXPECT_EQ(records[0].byte, 0x61);
  EXPECT_EQ(records[1].port, "COM2");
  EXPECT_EQ(records[1].kind, LineRecord::Kind::kReceived);
  EXPECT_EQ(records[2].kind, LineRecord::Kind::kEvent);
  EXPECT_EQ(records[2].note, "open /dev/ttyUSB0");
  EXPECT_EQ(console.text, "");
}

TEST(LineTracePolicy, TheFirstFailedWriteIsSaidOnceAndEndsTheTrace) {
  test::FakeConsole console;
  FakeTraceFile trace(&console, true);
  trace.failAt = 1;
  for (int i = 0; i < 5; ++i) trace.Byte(0, "TX", static_cast<uint8_t>(i));
  EXPECT_EQ(trace.written.size(), 1u) << "no line after the failed one";
  EXPECT_EQ(trace.writes, 2) << "nothing tried after the failure";
  EXPECT_TRUE(trace.closed);
  EXPECT_FALSE(trace.ok());
  // Compares the whole console text, so a repeated message would fail here too.
  EXPECT_EQ(console.text,
            "DOZIMETAR_TRACE: trace.txt: No space left on device - the trace ends here\r\n");
}

TEST(LineTracePolicy, AFileThatDidNotOpenWritesNothingAndSaysWhy) {
  test::FakeConsole console;
  FakeTraceFile trace(&console, false);
  trace.Byte(0, "TX", 0x61);
  EXPECT_EQ(trace.writes, 0);
  EXPECT_FALSE(trace.ok());
  EXPECT_EQ(trace.OpenFailure(), "DOZIMETAR_TRACE: trace.txt: No such file or directory");
}

}  // namespace
}  // namespace dz
