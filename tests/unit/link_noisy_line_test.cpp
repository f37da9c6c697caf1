// A line that never falls silent: noise on an open receive line, or a GPS or
// a modem on the instrument's port.  Discarding what the line delivers ends
// after about two seconds, or at a key, says so, and the operation goes on.
#include <gtest/gtest.h>

#include <deque>

#include "link/commands.h"
#include "link/event_download.h"
#include "link/port_access.h"
#include "link/transfers.h"
#include "service/link_lines.h"
#include "support/fakes.h"

namespace dz {
namespace {

constexpr char kNoisyLine[] = "  linija ne utihne: smetnje ili drugi uredaj na portu\r\n";

// A byte every 20 ms for as long as the test lets it (`bytesLeft`; after that
// the line is silent, so a wait that only silence ends still comes back).
class NoisyLine : public PortService {
 public:
  explicit NoisyLine(test::FakeClock& clock) : clock_(clock) {}
  PortStatus Init(int16_t, uint8_t) override { return {}; }
  PortStatus Send(int16_t, uint8_t b) override {
    sent.push_back(b);
    return {};
  }
  ReceiveAttempt Receive(int16_t) override {
    if (!script.empty()) {
      const uint8_t b = script.front();
      script.pop_front();
      return {0, b};
    }
    if (bytesLeft == 0) {
      clock_.elapsedMs += 100;  // one receive time-out
      if (onSilence) onSilence();
      return {0x80, 0};
    }
    --bytesLeft;
    clock_.elapsedMs += 20;
    ++received;
    if (onByte) onByte();
    return {0, 0x7E};  // as a version: a firmware that confirms its writes
  }

  std::deque<uint8_t> script;  // replies played before the noise
  int bytesLeft = 1000;
  int received = 0;
  std::vector<uint8_t> sent;
  std::function<void()> onByte;
  std::function<void()> onSilence;

 private:
  test::FakeClock& clock_;
};

struct Noisy : ::testing::Test {
  test::TestProgram t{&line};
  NoisyLine line{t.clock};
};

TEST_F(Noisy, FlushEndsAfterAboutTwoSecondsAndSaysSo) {
  t->link.ReplyCutShort = true;
  FlushInput(*t);
  EXPECT_GE(t.clock.elapsedMs, 1900);
  EXPECT_LE(t.clock.elapsedMs, 2200);
  EXPECT_EQ(t.console.text, kNoisyLine);
  EXPECT_NE(t.console.log.find(std::string("{140}") + kNoisyLine), std::string::npos)
      << t.console.log;
  EXPECT_FALSE(t->link.AbortFlag) << "no wait of a reply was ended";
  EXPECT_FALSE(t->link.ReplyCutShort) << "the next command does not wait out the noise again";
}

TEST_F(Noisy, AKeyEndsTheFlushAndStaysForTheMenu) {
  line.onByte = [&] {
    if (line.received == 10) t.keyboard.Type("x");
  };
  FlushInput(*t);
  EXPECT_EQ(line.received, 10) << "the key is noticed at once";
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
  EXPECT_EQ(t.console.text, kNoisyLine);
  EXPECT_FALSE(t->link.AbortFlag);
}

TEST_F(Noisy, AKeyTypedAheadDoesNotCutAShortRemainderOfAReply) {
  // The operator typed the next menu key already; the instrument finishes a
  // reply of 30 bytes: the flush waits for the silence as before, unreported.
  t.keyboard.Type("l");
  line.bytesLeft = 30;
  FlushInput(*t);
  EXPECT_EQ(line.received, 30);
  EXPECT_EQ(t.console.text, "");
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

TEST_F(Noisy, ConnectGoesOnAndEndsWithTheOperatorsKey) {
  // After the flush the probe's replies are noise, so there is no connection;
  // the key that ends the attempt is the operator's.
  t.keyboard.onEmpty = [] { return uint8_t{'x'}; };
  line.onSilence = [&] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };
  Connect(*t);
  EXPECT_EQ(t.console.text, std::string(kNoisyLine) + "126 no connection\r\n");
  EXPECT_FALSE(t->link.Connected);
  EXPECT_EQ(line.sent, (std::vector<uint8_t>{0x00, 'a'}));
}

TEST_F(Noisy, ABlockWriteIsRejectedAndReported) {
  line.onSilence = [&] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };
  WriteEeLow(*t);
  const std::string& text = t.console.text;
  EXPECT_EQ(text.find(kNoisyLine), 0u) << text;
  EXPECT_NE(text.find("  Greska u prijenosu\a\r\n"), std::string::npos) << text;
  EXPECT_EQ(line.sent.back(), 0x00) << "the block is rejected, not confirmed";
}

TEST_F(Noisy, TheRestOfAMisframedDownloadIsWaitedOutWhole) {
  // One record announced, its sum wrong: what follows (three seconds of it)
  // is the rest of a longer reply, and none of it may answer the next command.
  line.script = {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x00, 0x0D, 0x0A};
  line.bytesLeft = 150;
  LoadEvents(*t);
  EXPECT_EQ(line.bytesLeft, 0);
  EXPECT_NE(t.console.text.find("  wrong chksum\r\n"), std::string::npos) << t.console.text;
  EXPECT_EQ(t.console.text.find("linija"), std::string::npos) << t.console.text;
}

TEST_F(Noisy, AKeyEndsADownloadTheLineKeepsFeeding) {
  // The count is noise (0x7E7E records, hours at this pace): a key pressed
  // during the download ends it after the record in hand, which is kept.
  line.bytesLeft = 1000000;
  line.onByte = [&] {
    if (line.received == 2 + 8 * 5 + 3) t.keyboard.Type("x");
  };
  LoadEvents(*t);
  EXPECT_EQ(line.received, 2 + 8 * 6) << "ended after the sixth record";
  EXPECT_EQ(t->data.EventCount, 6);
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_NE(t.console.text.find("UKUPNO: 32382\r\n"), std::string::npos) << t.console.text;
  EXPECT_NE(t.console.log.find("{140}transfer aborted\r\n"), std::string::npos) << t.console.log;
  EXPECT_FALSE(t->data.LogDownloaded);
  EXPECT_EQ(t.keyboard.keys.size(), 1u) << "the key stays for the menu";
}

TEST_F(Noisy, AKeyTypedBeforeTheDownloadDoesNotEndIt) {
  // Two records, their sum and trailer, then silence; the operator had typed
  // the next menu key already.
  t.keyboard.Type("i");
  line.bytesLeft = 0;
  line.script = {0x00, 0x02, 1, 0, 0, 0, 0, 0,    0,    0,    2,
                 0,    0,    0, 0, 0, 0, 0, 0x03, 0x00, 0x0D, 0x0A};
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, 2);
  EXPECT_NE(t.console.text.find("  transfer ok\r\n"), std::string::npos) << t.console.text;
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

TEST_F(Noisy, AHealthyLineIsFlushedAsBefore) {
  line.bytesLeft = 3;
  FlushInput(*t);
  EXPECT_EQ(line.received, 3);
  EXPECT_EQ(t.clock.elapsedMs, 3 * 20 + 100) << "one time-out of silence ends it";
  EXPECT_EQ(t.console.text, "");
}

}  // namespace
}  // namespace dz
