// Block reads and writes of the configuration memory, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>

#include "link/commands.h"
#include "link/transfers.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/transcript_port.h"

namespace dz {
namespace {

// Each byte starts with a space, so the text can be added straight after a command such as "> 72".
std::string Hex(const std::vector<uint8_t>& bytes, char direction) {
  std::string s;
  for (uint8_t b : bytes) {
    char text[8];
    std::snprintf(text, sizeof text, " %c %02X", direction, b);
    s += text;
  }
  return s;
}

class Transfers : public ::testing::Test {
 protected:
  Transfers() {
    script.onSend = [this](uint8_t b) {
      // Only the front answer is compared, so replies come in the order the test queued them, and
      // one whose byte is not sent holds back those behind it. A sent byte that does not match
      // goes unanswered.
      if (!answers.empty() && answers.front().first == b) {
        script.Queue(answers.front().second);
        answers.pop_front();
      }
    };
    for (int i = 0; i < kEeSize; ++i) block.push_back(static_cast<uint8_t>(i));  // sum 8128
    for (int i = 0; i < 64; ++i) {
      t->data.Image[i] = static_cast<uint8_t>(i);             // sum 2016
      t->data.Image[64 + i] = static_cast<uint8_t>(100 + i);  // sum 8416
      t->data.Spare[i] = static_cast<uint8_t>(200 + i);       // wraps past 255: sum 12768
    }
  }
  void Answer(uint8_t sent, std::vector<uint8_t> reply) { answers.push_back({sent, reply}); }
  // The reply to a block read: the bytes, their sum (low first), the trailer.
  std::vector<uint8_t> ReadReply(const std::vector<uint8_t>& bytes, uint16_t sum) {
    std::vector<uint8_t> r = bytes;
    r.insert(r.end(), {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8), 0x00, 0x00});
    return r;
  }

  // The order matters: the transcript port wraps the script, and the program takes the transcript
  // port's address.
  test::ScriptedPort script;
  test::TranscriptPort port{script};
  test::TestProgram t{&port};
  std::deque<std::pair<uint8_t, std::vector<uint8_t>>> answers;
  std::vector<uint8_t> block;
};

TEST_F(Transfers, ReadStoresTheBlockAndItsSum) {
  Answer('r', ReadReply(block, 8128));
  ReadEeImage(*t);
  EXPECT_EQ(port.line, "> 72" + Hex(block, '<') + " < C0 < 1F < 00 < 00");
  // `log` carries marks such as {7} that `text` leaves out.
  EXPECT_EQ(t.console.log, "{7}csum1=8128 csum2=8128\r\ntransfer ok\r\n");
  EXPECT_TRUE(std::equal(block.begin(), block.end(), t->data.Image.begin()));
  EXPECT_EQ(t->data.Image[128], 0xC0);
  EXPECT_EQ(t->data.Image[129], 0x1F);
  EXPECT_EQ(t->link.LocalSum, 8128);
  EXPECT_EQ(t->link.RemoteSum, 8128);
}

TEST_F(Transfers, SpareReadInSafeModeAcknowledgesEveryByte) {
  // Set directly instead of through a connect, so the line starts with the read command.
  t->link.SafeModeActive = true;
  Answer(0xB2, ReadReply(block, 8128));
  const EeImage imageBefore = t->data.Image;
  ReadEeSpare(*t);
  std::string expected = "> B2";
  // Data, sum and trailer alike are acknowledged, 132 bytes with 132 FCs.
  for (uint8_t b : ReadReply(block, 8128)) {
    char text[16];
    std::snprintf(text, sizeof text, " < %02X > FC", b);
    expected += text;
  }
  EXPECT_EQ(port.line, expected);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), t->data.Spare.begin()));
  EXPECT_EQ(t->data.Image, imageBefore);
  EXPECT_NE(t.console.text.find("transfer ok"), std::string::npos);
}

TEST_F(Transfers, WrongSumsAreReportedWithTheirSignedValues) {
  // The sums are compared over all 16 bits and printed signed: 0x9FC0 differs from 8128, 0x1FC0,
  // in the top bit alone, and shows as 40896 - 65536 = -24640.
  const std::pair<uint16_t, const char*> cases[] = {
      {8127, "csum1=8128 csum2=8127\r\nwrong chksum\r\n"},
      {0x8000, "csum1=8128 csum2=-32768\r\nwrong chksum\r\n"},
      {0x9FC0, "csum1=8128 csum2=-24640\r\nwrong chksum\r\n"},
  };
  for (const auto& [sum, text] : cases) {
    t.console.Clear();
    Answer('r', ReadReply(block, sum));
    ReadEeImage(*t);
    EXPECT_EQ(t.console.text, text);
  }
  // The received bytes stay in the image.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), t->data.Image.begin()));
}

TEST_F(Transfers, ReadAbortedAtByteTenKeepsTheRestAsItWas) {
  // A completed read first, so RemoteSum holds a sum of its own.
  Answer('r', ReadReply(block, 8128));
  ReadEeImage(*t);
  // 0xAA over the whole image, the stored sum included, makes a byte that the aborted read touches
  // stand out.
  t->data.Image.fill(0xAA);
  const EeImage before = t->data.Image;
  std::vector<uint8_t> ten(block.begin(), block.begin() + 10);
  // 1 to 10 rather than the 0 to 9 of the first read, so old contents cannot pass for new.
  for (uint8_t& b : ten) b = static_cast<uint8_t>(b + 1);
  Answer('r', ten);  // then the instrument falls silent; the operator presses a key
  script.onIdle = [this] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("q");
  };
  port.Clear();
  t.console.Clear();
  ReadEeImage(*t);
  EXPECT_EQ(port.line, "> 72" + Hex(ten, '<'));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t->data.Image[i], ten[i]) << i;
  EXPECT_EQ(t->data.Image[10], 0);  // the aborted receive's byte
  for (int i = 11; i < kEeImageSize; ++i) EXPECT_EQ(t->data.Image[i], before[i]) << i;
  EXPECT_EQ(t.console.text, "transfer aborted\r\n");
  EXPECT_EQ(t->link.LocalSum, 0);
  // The value of the first read: the aborted one did not get as far as a sum.
  EXPECT_EQ(t->link.RemoteSum, 8128);
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);  // left for the menu
  // The key is noticed after the first failed receive; no other attempt follows.
  EXPECT_EQ(port.failedAttempts, 1);
}

TEST_F(Transfers, SumNeverReceivedIsNoSuccessEvenWhenItWouldMatch) {
  // An erased instrument (all zero) that stops before its sum: the failed
  // waits give 0, the same as the program's own sum.
  Answer('r', std::vector<uint8_t>(kEeSize, 0));
  script.onIdle = [this] {
    if (t.keyboard.keys.empty()) t.keyboard.Type(" ");
  };
  ReadEeImage(*t);
  // The sums are equal, so success must depend on the wait having ended properly as well as on the
  // match.
  EXPECT_EQ(t.console.text, "csum1=0 csum2=0\r\ntransfer aborted\r\n");
  EXPECT_TRUE(t->link.AbortFlag);
}

// `trailer` groups send two bytes after the sum unasked; `confirm` groups wait for the program's
// verdict, 'Y' or 0x00, and send the two bytes after it. No group does both, and 110 does neither.
struct WriteCase {
  uint8_t fw;
  bool trailer, confirm;
};
const WriteCase kWriteGroups[] = {
    {0, true, false},    {105, true, false}, {106, false, true}, {109, false, true},
    {110, false, false}, {111, true, false}, {115, true, false}, {116, false, true},
    {119, false, true},  {120, true, false}, {121, false, true}, {255, false, true},
};

TEST_F(Transfers, WriteExchangeByFirmwareGroupWithEqualSums) {
  std::vector<uint8_t> low(t->data.Image.begin(), t->data.Image.begin() + 64);
  for (const auto& c : kWriteGroups) {
    port.Clear();
    t.console.Clear();
    t.clock.pauses.clear();
    std::vector<uint8_t> sum = {0xE0, 0x07};  // 2016
    if (c.trailer) sum.insert(sum.end(), {0x00, 0x00});
    Answer('v', {c.fw, 0x00, 0x00});
    // 63 is the last data byte, so the sum is queued once the whole block is out.
    Answer(63, sum);
    if (c.confirm) Answer('Y', {0x00, 0x00});
    WriteEeLow(*t);
    char version[8];
    std::snprintf(version, sizeof version, "%02X", c.fw);
    std::string expected = std::string("> 76 < ") + version + " < 00 < 00 > 77" + Hex(low, '>') +
                           " < E0 < 07" + (c.trailer ? " < 00 < 00" : "") +
                           (c.confirm ? " > 59 < 00 < 00" : "");
    EXPECT_EQ(port.line, expected) << int(c.fw);
    EXPECT_EQ(t.console.log, "{7}  checksum sent  : 2016\r\n  EEprom checksum: 2016\r\n")
        << int(c.fw);
    // Nothing left over means that each prepared reply was called for.
    EXPECT_TRUE(answers.empty()) << int(c.fw);
    // Paced: 3 ms each for v and w, 100 ms, then 15 + 3 ms a data byte.
    std::vector<int> pauses = {3, 3, 100};
    for (int i = 0; i < 64; ++i) pauses.insert(pauses.end(), {15, 3});
    // The 'Y' costs one more 3 ms pause; the whole write then waits 3 + 3 + 100 + 64 * 18 + 3 =
    // 1261 ms.
    if (c.confirm) pauses.push_back(3);
    EXPECT_EQ(t.clock.pauses, pauses) << int(c.fw);
  }
}

TEST_F(Transfers, WriteWithDifferentSumsIsReportedAndRejected) {
  for (const auto& c : kWriteGroups) {
    port.Clear();
    t.console.Clear();
    std::vector<uint8_t> sum = {0xE1, 0x07};  // 2017
    if (c.trailer) sum.insert(sum.end(), {0x00, 0x00});
    Answer('v', {c.fw, 0x00, 0x00});
    Answer(63, sum);
    // The first data byte is 0x00 too, but does not set this off: at that time the answer for 63
    // is still at the front of the queue.
    if (c.confirm) Answer(0x00, {0x00, 0x00});
    WriteEeLow(*t);
    // Groups without a confirmation get no rejecting byte; there the mismatch shows only on the
    // console.
    const std::string tail = std::string(" < E1 < 07") + (c.trailer ? " < 00 < 00" : "") +
                             (c.confirm ? " > 00 < 00 < 00" : "");
    EXPECT_EQ(port.line.substr(port.line.size() - tail.size()), tail) << int(c.fw);
    EXPECT_EQ(t.console.log,
              "{7}  checksum sent  : 2016\r\n  EEprom checksum: 2017\r\n{140}  Greska u "
              "prijenosu\a\r\n{14}")
        << int(c.fw);
  }
}

TEST_F(Transfers, HighHalfReadsTheVersionOnlyWhileItIsUnknown) {
  Answer('v', {116, 0x00, 0x00});
  // 163 = 100 + 63, the last byte of the high half; 8416 is 0x20E0, low byte first.
  Answer(163, {0xE0, 0x20});  // 8416
  Answer('Y', {0x00, 0x00});
  WriteEeHigh(*t);
  std::vector<uint8_t> high(t->data.Image.begin() + 64, t->data.Image.begin() + 128);
  EXPECT_EQ(port.line, "> 76 < 74 < 00 < 00 > 75" + Hex(high, '>') + " < E0 < 20 > 59 < 00 < 00");
  port.Clear();
  // A second write in the same pass: no version read; a different sum is
  // said as W says it, and the block rejected.
  Answer(163, {0xE1, 0x20});
  Answer(0x00, {0x00, 0x00});
  t.console.Clear();
  WriteEeHigh(*t);
  // Starts with the write command: the version, 116, is remembered from the first write.
  EXPECT_EQ(port.line, "> 75" + Hex(high, '>') + " < E1 < 20 > 00 < 00 < 00");
  EXPECT_EQ(t.console.log,
            "{7}  checksum sent  : 8416\r\n  EEprom checksum: 8417\r\n{140}  Greska u "
            "prijenosu\a\r\n{14}");
  EXPECT_EQ(t->link.LocalSum, 8416);
  EXPECT_EQ(t->link.RemoteSum, 8417);
}

TEST_F(Transfers, HighHalfWhoseSumWaitAKeyEndedIsReportedAndRejected) {
  // The failed waits give 0 as well, so the two sums match although the instrument sent none.
  std::fill(t->data.Image.begin() + 64, t->data.Image.begin() + 128, 0);  // sum 0
  // Known already, so no version read precedes the block, and the silent line is first met at the
  // sum.
  t->link.FirmwareVersion = 121;
  script.onIdle = [this] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };
  WriteEeHigh(*t);
  EXPECT_EQ(t.console.log,
            "{7}  checksum sent  : 0\r\n  EEprom checksum: 0\r\ntransfer aborted\r\n{140}  Greska "
            "u prijenosu\a\r\n{14}");
  // Rules out a 'Y', which would end the line with "> 59".
  EXPECT_EQ(port.line.substr(port.line.size() - 4), "> 00");
}

TEST_F(Transfers, SpareWriteSendsTheSparesLowHalf) {
  Answer('v', {120, 0x00, 0x00});
  Answer(7, {0xE0, 0x31, 0x00, 0x00});  // after the last byte (263 mod 256): 12768, the trailer
  WriteEeSpare(*t);
  std::vector<uint8_t> spare(t->data.Spare.begin(), t->data.Spare.begin() + 64);
  // 0x78 is version 120, of the group that sends its trailer unasked, so the line ends without a
  // verdict.
  EXPECT_EQ(port.line, "> 76 < 78 < 00 < 00 > B3" + Hex(spare, '>') + " < E0 < 31 < 00 < 00");
  EXPECT_EQ(t.console.text, "  checksum sent  : 12768\r\n  EEprom checksum: 12768\r\n");
}

TEST_F(Transfers, WriteWhoseSumWaitAKeyEndedIsNoSuccess) {
  // A block of zeros and an instrument that takes it silently: the failed
  // waits' 0 would match the program's own sum.
  std::fill(t->data.Image.begin(), t->data.Image.begin() + 64, 0);
  // Only the version is answered. 116 is in a confirming group, so the program owes the instrument
  // a verdict.
  Answer('v', {116, 0x00, 0x00});
  script.onIdle = [this] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };
  // Cleared first so that the check at the end shows this write set it.
  t->link.AbortFlag = false;
  WriteEeLow(*t);
  EXPECT_EQ(t.console.log,
            "{7}  checksum sent  : 0\r\n  EEprom checksum: 0\r\ntransfer aborted\r\n{140}  Greska "
            "u prijenosu\a\r\n{14}");
  EXPECT_EQ(port.line.substr(port.line.size() - 4), "> 00");  // rejected, never confirmed
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

TEST_F(Transfers, EarlierAbortDoesNotSpoilAWrite) {
  t->link.AbortFlag = true;  // left by an earlier wait; the write does not look at it
  Answer('v', {116, 0x00, 0x00});
  Answer(63, {0xE0, 0x07});
  Answer('Y', {0x00, 0x00});
  WriteEeLow(*t);
  EXPECT_EQ(port.line.substr(port.line.size() - 14), "> 59 < 00 < 00");
  EXPECT_EQ(t.console.text.find("aborted"), std::string::npos);
  // A write that succeeds leaves the flag as it found it.
  EXPECT_TRUE(t->link.AbortFlag);
}

}  // namespace
}  // namespace dz
