// The event log download: framing, sums, the 4064-record room and aborts.
#include <gtest/gtest.h>

#include "link/event_download.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/transcript_port.h"

namespace dz {
namespace {

// Record i of a generated log: its bytes differ from record to record.
EventRecord MakeRecord(int i) {
  EventRecord r;
  for (int j = 0; j < kRecordSize; ++j) r.bytes[j] = static_cast<uint8_t>(i * 7 + j * 31);
  return r;
}

class Download : public ::testing::Test {
 protected:
  // The instrument's answer to 'l': `count` announced, `records` sent, their
  // sum (or `sum`), the trailer.
  void Instrument(uint16_t count, int records, int sum = -1) {
    std::vector<uint8_t> r = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    uint16_t s = 0;
    for (int i = 1; i <= records; ++i) {
      for (uint8_t b : MakeRecord(i).bytes) {
        r.push_back(b);
        s = static_cast<uint16_t>(s + b);
      }
    }
    if (sum >= 0) s = static_cast<uint16_t>(sum);
    r.insert(r.end(), {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), 0x00, 0x00});
    script.Queue(r);
  }
  // A key once the line has been silent for a while.
  void KeyWhenSilent() {
    script.onIdle = [this] {
      if (t.keyboard.keys.empty()) t.keyboard.Type("i");
    };
  }

  test::ScriptedPort script;
  test::TranscriptPort port{script};
  test::TestProgram t{&port};
};

TEST_F(Download, CountsFrameTheRecordsSumAndTrailer) {
  const int counts[] = {0, 1, 2, 4064};
  for (int count : counts) {
    t.console.Clear();
    t.tone = test::FakeTone();
    Instrument(static_cast<uint16_t>(count), count);
    LoadEvents(*t);
    EXPECT_TRUE(script.incoming.empty()) << count;  // sum and trailer read where they came
    EXPECT_EQ(t->data.EventCount, count);
    for (int i = 1; i <= count; ++i) ASSERT_EQ(t->data.Log.At(i).bytes, MakeRecord(i).bytes) << i;
    std::string progress;
    for (int i = 1; i <= count; ++i) progress += "\r  " + std::to_string(i);
    EXPECT_EQ(t.console.log,
              "UKUPNO: " + std::to_string(count) + "\r\n" + progress + "\r{7}  transfer ok\r\n")
        << count;
    EXPECT_EQ(t.tone.changes, count);
    EXPECT_EQ(t.tone.last, count ? 300 + count : 0);
    EXPECT_FALSE(t.tone.on);
  }
  EXPECT_EQ(script.sent, (std::vector<uint8_t>{'l', 'l', 'l', 'l'}));
}

TEST_F(Download, SafeModeAcknowledgesEveryByte) {
  t->link.SafeModeActive = true;
  Instrument(1, 1);
  LoadEvents(*t);
  int received = 0;
  for (size_t at = port.line.find('<'); at != std::string::npos; at = port.line.find('<', at + 1)) {
    ++received;
    EXPECT_EQ(port.line.substr(at + 5, 4), "> FC") << at;
  }
  EXPECT_EQ(received, 2 + 8 + 2 + 2);
  EXPECT_EQ(port.line.substr(0, 4), "> 6C");
}

TEST_F(Download, SumWrapsAtSixteenBits) {
  // 257 records of 0xFF bytes add up to 8 x 65536 - 8; a last record holding
  // a 13 brings the sum to 8 x 65536 + 5, which the instrument reports as 5.
  std::vector<uint8_t> r = {0x01, 0x02};  // 258 records
  for (int i = 0; i < 257 * 8; ++i) r.push_back(0xFF);
  r.insert(r.end(), {13, 0, 0, 0, 0, 0, 0, 0});
  r.insert(r.end(), {0x05, 0x00, 0x00, 0x00});
  script.Queue(r);
  LoadEvents(*t);
  EXPECT_EQ(t->link.LocalSum, 5);
  EXPECT_EQ(t->link.RemoteSum, 5);
  EXPECT_NE(t.console.text.find("  transfer ok"), std::string::npos);
}

TEST_F(Download, WrongSumIsReportedAndTheRecordsKept) {
  Instrument(3, 3, 0x1234);
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, 3);
  EXPECT_EQ(t->data.Log.At(3).bytes, MakeRecord(3).bytes);
  EXPECT_EQ(t->link.RemoteSum, 0x1234);
  const std::string& log = t.console.log;
  EXPECT_TRUE(log.ends_with("\r{140}  wrong chksum\r\n{14}")) << log;
  EXPECT_FALSE(t.tone.on);
}

TEST_F(Download, StoredPointerReplacesTheCountOnlyForFlags0x80) {
  struct Case {
    uint8_t flags, ptrHigh, ptrLow;
    int count;
  };
  const Case cases[] = {
      {0x80, 0x01, 0x00, 0}, {0x80, 0x02, 0x00, 32}, {0x80, 0x01, 0x18, 3},
      {0x81, 0x02, 0x00, 5}, {0xC0, 0x02, 0x00, 5},  // only 0x80 exactly: the sent count holds
  };
  for (const auto& c : cases) {
    t.console.Clear();
    t->data.Image[ee::kFlags] = c.flags;
    t->data.Image[ee::kEventPointer] = c.ptrHigh;
    t->data.Image[ee::kEventPointer + 1] = c.ptrLow;
    Instrument(5, c.count);  // announces 5; the count bytes are read either way
    LoadEvents(*t);
    EXPECT_EQ(t->data.EventCount, c.count) << int(c.flags);
    EXPECT_TRUE(script.incoming.empty()) << int(c.flags);
    EXPECT_TRUE(t.console.text.starts_with("UKUPNO: " + std::to_string(c.count) + "\r\n"));
    EXPECT_NE(t.console.text.find("  transfer ok"), std::string::npos) << int(c.flags);
  }
}

TEST_F(Download, CountsBeyondTheRoomAreReadButOnly4064Kept) {
  // 4065 announced, and a count with its top bit set, which is no negative number.
  const int counts[] = {4065, 0x8000};
  for (int count : counts) {
    t.console.Clear();
    t->data.Log = EventLog{};
    Instrument(static_cast<uint16_t>(count), count);
    LoadEvents(*t);
    EXPECT_TRUE(script.incoming.empty()) << count;
    EXPECT_EQ(t->data.EventCount, kMaxEventRecords);
    EXPECT_EQ(t->data.Log.At(4064).bytes, MakeRecord(4064).bytes);
    const std::string& text = t.console.text;
    EXPECT_EQ(text.substr(0, 8 + std::to_string(count).size() + 2),
              "UKUPNO: " + std::to_string(count) + "\r\n");
    EXPECT_NE(text.find("  transfer ok\r\n  zadrzano samo prvih 4064 zapisa od " +
                        std::to_string(count) + "\r\n"),
              std::string::npos)
        << count;
  }
  // A pointer below 0x0100 derives such a count too.
  t.console.Clear();
  t->data.Image[ee::kFlags] = 0x80;
  t->data.Image[ee::kEventPointer] = 0x00;
  t->data.Image[ee::kEventPointer + 1] = 0x00;
  Instrument(0, 8160);
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, kMaxEventRecords);
  EXPECT_TRUE(script.incoming.empty());
  EXPECT_NE(t.console.text.find("  transfer ok"), std::string::npos);
}

TEST_F(Download, KeyAfterTheInstrumentStopsEndsTheDownloadAtOnce) {
  t->data.Log.At(3).bytes.fill(0xEE);  // left by an earlier download
  // 4064 announced; the instrument stops inside record 3.
  std::vector<uint8_t> r = {0x0F, 0xE0};
  for (int i = 1; i <= 2; ++i) {
    const EventRecord rec = MakeRecord(i);
    r.insert(r.end(), rec.bytes.begin(), rec.bytes.end());
  }
  r.insert(r.end(), {1, 2, 3});
  script.Queue(r);
  KeyWhenSilent();
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, 2);
  EXPECT_EQ(t->data.Log.At(2).bytes, MakeRecord(2).bytes);
  EXPECT_EQ(t->data.Log.At(3).bytes, (std::array<uint8_t, 8>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                                             0xEE, 0xEE}));  // not half-written
  EXPECT_EQ(port.failedAttempts, 1);  // one receive time-out after the key, no more
  EXPECT_EQ(t.console.log, "UKUPNO: 4064\r\n\r  1\r  2\r\n{140}transfer aborted\r\n{14}");
  EXPECT_FALSE(t.tone.on);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);  // the key is the menu's
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(script.sent, std::vector<uint8_t>{'l'});
}

TEST_F(Download, KeyBeforeTheCountOrTheSumEndsItToo) {
  KeyWhenSilent();
  LoadEvents(*t);  // silent from the start
  EXPECT_EQ(t->data.EventCount, 0);
  EXPECT_EQ(t.console.text, "\r\ntransfer aborted\r\n");
  EXPECT_EQ(port.failedAttempts, 1);

  t.keyboard.keys.clear();
  t.console.Clear();
  port.Clear();
  std::vector<uint8_t> r = {0x00, 0x02};
  for (int i = 1; i <= 2; ++i) {
    const EventRecord rec = MakeRecord(i);
    r.insert(r.end(), rec.bytes.begin(), rec.bytes.end());
  }
  // Every record, but no sum, in answer to the command.
  script.onSend = [&](uint8_t b) {
    if (b == 'l') script.Queue(r);
  };
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, 2);
  EXPECT_EQ(t.console.text, "UKUPNO: 2\r\n\r  1\r  2\r\r\ntransfer aborted\r\n");
  // One for the line, found silent after the first abort before the command
  // went out, and one that the key ended.
  EXPECT_EQ(port.failedAttempts, 2);
}

TEST_F(Download, EarlierAbortDoesNotEndADownload) {
  t->link.AbortFlag = true;  // left by an earlier wait, the key long since read
  Instrument(2, 2);
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, 2);
  EXPECT_NE(t.console.text.find("  transfer ok"), std::string::npos);
  EXPECT_TRUE(t->link.AbortFlag);  // a download never clears it
}

}  // namespace
}  // namespace dz
