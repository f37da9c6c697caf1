// What a transfer that went wrong on the line leaves behind: a dose reset
// writes back only a configuration image whose read was checked on this
// connection, a download whose sum is wrong or that a key cut short leaves
// nothing of its reply on the line, and a connect opens a lost port again.
#include <gtest/gtest.h>

#include <deque>

#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "reports/summary.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

using Bytes = std::vector<uint8_t>;

// The in-process instrument on a line that changes the received byte number
// `flipAt` (from 0) or loses byte number `dropAt`, and a key once the line has
// been silent for a while.  In safe mode the byte an acknowledgement releases
// is on the line at once, as on a real one, whatever is sent after the 0xFC.
class WornLine : public PortService {
 public:
  PortStatus Init(int16_t port, uint8_t params) override { return sim.Init(port, params); }
  PortStatus Send(int16_t port, uint8_t b) override {
    const PortStatus s = sim.Send(port, b);
    if (b == 0xFC && sim.instrument.SafeMode()) {
      if (const auto next = sim.instrument.NextOutgoing()) onLine.push_back(*next);
    }
    return s;
  }
  ReceiveAttempt Receive(int16_t port) override {
    ReceiveAttempt a{0, 0};
    if (!onLine.empty()) {
      a.data = onLine.front();
      onLine.pop_front();
    } else {
      a = sim.Receive(port);
    }
    if (a.status != 0) return a;
    const int n = received++;
    if (n == flipAt) a.data ^= 0x10;
    if (n == dropAt) {
      if (sim.onIdle) sim.onIdle();
      return {0x80, 0};
    }
    return a;
  }

  test::SimPort sim;
  int flipAt = -1;
  int dropAt = -1;
  int received = 0;
  std::deque<uint8_t> onLine;
};

struct OnWornLine {
  OnWornLine() {
    line.sim.onIdle = [this] {
      if (t.keyboard.keys.empty()) t.keyboard.Type("x");
    };
  }
  WornLine line;
  test::TestProgram t{&line};
};

TEST(DoseResetAfterAFailedRead, SendsNothingAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(OnWornLine&)> before;
  } const cases[] = {
      {"no read since start", [](OnWornLine&) {}},
      {"wrong sum",
       [](OnWornLine& w) {
         w.line.flipAt = 70;  // configuration byte 70, in the user name
         ReadEeImage(*w.t);
       }},
      {"aborted read",
       [](OnWornLine& w) {
         w.line.sim.stallAfter = 40;
         ReadEeImage(*w.t);
         w.line.sim.stallAfter = -1;
         w.t.keyboard.keys.clear();  // the menu's key
       }},
      {"a good read, then a new connection",
       [](OnWornLine& w) {
         ReadEeImage(*w.t);
         ASSERT_TRUE(w.t->data.ImageChecked);
         Connect(*w.t);
         ASSERT_TRUE(w.t->link.Connected);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnWornLine w;
    c.before(w);
    test::TestProgram& t = w.t;
    const size_t sent = w.line.sim.sent.size();
    const auto config = w.line.sim.instrument.State().config;
    t.console.Clear();
    const EeImage image = t->data.Image;
    EXPECT_FALSE(ResetDose(*t)) << "the menu stays";
    EXPECT_EQ(w.line.sim.sent.size(), sent) << "not one RAM command, no write";
    EXPECT_EQ(w.line.sim.instrument.State().config, config);
    EXPECT_EQ(t->data.Image, image) << "no new start time in the image either";
    EXPECT_EQ(t.console.log,
              "{140}  Konfiguracija nije ispravno procitana - reset nije napravljen\a\r\n{14}");
  }
}

TEST(DoseResetAfterAFailedRead, AReadThatAgreesAllowsItAgain) {
  test::SimPort port;
  test::TestProgram t{&port};
  ReadEeImage(*t);
  ASSERT_TRUE(t->data.ImageChecked);
  EXPECT_TRUE(ResetDose(*t)) << "the read-out menu closes after it";
  EXPECT_NE(t.console.text.find("  Reset at "), std::string::npos) << t.console.text;
  // The image stays checked through the operator's own edits of it.
  t->data.Image[ee::kUserName] = 'Z';
  ResetDose(*t);
  EXPECT_EQ(port.instrument.State().config[ee::kUserName], 'Z');
}

TEST(DownloadWithAWrongSum, LeavesNothingOfItsReplyOnTheLine) {
  // A count changed from 3 to 1 on the line: one record is read, the next
  // four bytes are taken as the sum and the trailer, and the rest of the reply
  // would be the answer to the next command.
  test::TestProgram t;
  Bytes reply = {0x00, 0x01};
  for (int i = 0; i < 3 * kRecordSize; ++i) reply.push_back(static_cast<uint8_t>(i + 1));
  reply.insert(reply.end(), {0x2C, 0x01, 0x0D, 0x0A});
  t.scripted.Queue(reply);
  LoadEvents(*t);
  EXPECT_NE(t.console.text.find("  wrong chksum\r\n"), std::string::npos) << t.console.text;
  EXPECT_EQ(t->data.EventCount, 1);
  EXPECT_TRUE(t.scripted.incoming.empty());
  // The next command's answer is its own.
  t.scripted.Queue({126, 0x0D, 0x0A});
  ReadVersion(*t);
  EXPECT_EQ(t->link.FirmwareVersion, 126);
}

TEST(SafeModeAfterALostByte, TheNextCommandGetsItsOwnAnswer) {
  // In safe mode the instrument sends a byte only after the acknowledgement of
  // the one before: the acknowledgement of the wait a key ended releases one
  // more byte of the download, which the summary's first RAM read would take.
  OnWornLine w;
  sim::InstrumentState& memory = w.line.sim.instrument.Memory();
  memory.connectReply = 250;
  for (int i = 0; i < 10 * kRecordSize; ++i) memory.events[i] = static_cast<uint8_t>(i);
  sim::SetEventPointer(memory, 0x0100 + 10 * kRecordSize);
  memory.ram[0x38] = 0x01, memory.ram[0x39] = 0x23, memory.ram[0x3A] = 0x45;
  test::TestProgram& t = w.t;
  Connect(*t);
  ASSERT_TRUE(t->link.SafeModeActive);
  w.line.dropAt = w.line.received + 2 + 3 * kRecordSize + 5;  // in record 4
  LoadEvents(*t);
  EXPECT_NE(t.console.text.find("transfer aborted"), std::string::npos) << t.console.text;
  t.keyboard.keys.clear();  // the menu's key
  t.console.Clear();
  t->link.FirmwareVersion = 126;
  ShowInfo(*t);
  EXPECT_NE(t.console.text.find("       74565 impulsa\r\n"), std::string::npos) << t.console.text;
  EXPECT_EQ(t.console.text.find("transfer aborted"), std::string::npos);
}

TEST(ConnectOnALostPort, OpensItAgainFirst) {
  test::SimPort port;
  test::TestProgram t{&port};
  Connect(*t);
  ASSERT_EQ(port.inits.size(), 1u);
  EXPECT_EQ(port.inits[0], (std::pair<int16_t, uint8_t>{0, 0xE7}));
  EXPECT_EQ(port.sent, (Bytes{0x00, 'a'}));
  EXPECT_TRUE(t->link.Connected);
}

}  // namespace
}  // namespace dz
