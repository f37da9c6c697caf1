// SimPort, the in-process instrument behind the PortService interface: what
// the link code's tests rely on.
#include "support/sim_port.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

TEST(SimPortTest, SendsReachTheInstrumentAndRepliesComeBackInOrder) {
  SimPort port;
  port.Send(0, 0x00);
  const ReceiveAttempt a = port.Receive(0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.data, 97);
  port.Send(0, 'v');
  EXPECT_EQ(port.Receive(0).data, 126);
  // One entry per byte, in both directions and in order: 0x00 out, 97 in, 'v' out, 126 in. The CR
  // and LF still waiting are not traced until they are received.
  ASSERT_EQ(port.trace.size(), 4u);
  EXPECT_TRUE(port.trace[0].toInstrument);
  EXPECT_FALSE(port.trace[1].toInstrument);
  EXPECT_EQ(port.trace[3].byte, 126);
  EXPECT_EQ(port.sent, (std::vector<uint8_t>{0x00, 'v'}));
  EXPECT_EQ(port.received, (std::vector<uint8_t>{97, 126}));
}

TEST(SimPortTest, NothingReadyFailsAtOnceAfterCallingOnIdle) {
  SimPort port;
  port.failByte = 0xEE;
  int idle = 0;
  port.onIdle = [&] {
    // The callback runs inside the failing attempt, and what it feeds in does not rescue that
    // attempt: the second still returns failByte, and the third gets the 126.
    if (++idle == 2) port.instrument.Receive('v');  // the test may feed the instrument
  };
  EXPECT_EQ(port.Receive(0).status, 0x80);
  const ReceiveAttempt second = port.Receive(0);
  EXPECT_NE(second.status, 0);
  EXPECT_EQ(second.data, 0xEE);
  EXPECT_EQ(port.Receive(0).data, 126);
  EXPECT_EQ(port.attempts, 3);
  EXPECT_EQ(port.failed, 2);
}

// The reply to 'r' is longer than the ten bytes let through. Setting stallAfter to -1 lifts the
// stall, and the eleventh byte then arrives.
TEST(SimPortTest, AStallHoldsBackTheRestUntilLifted) {
  SimPort port;
  port.Send(0, 'r');
  port.stallAfter = 10;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(port.Receive(0).status, 0);
  EXPECT_NE(port.Receive(0).status, 0);
  EXPECT_NE(port.Receive(0).status, 0);
  port.stallAfter = -1;
  EXPECT_EQ(port.Receive(0).status, 0);
  EXPECT_EQ(port.received.size(), 11u);
}

TEST(SimPortTest, OnlyTheWiredPortHasTheInstrument) {
  SimPort port;
  // A send to a port without the instrument fails and is not recorded as sent.
  EXPECT_NE(port.Send(1, 0x00).status, 0);
  EXPECT_NE(port.Receive(1).status, 0);
  EXPECT_TRUE(port.sent.empty());
  port.wiredPort = 1;
  port.Send(1, 0x00);
  EXPECT_NE(port.Receive(0).status, 0);
  EXPECT_EQ(port.Receive(1).data, 97);
}

}  // namespace
}  // namespace dz::test
