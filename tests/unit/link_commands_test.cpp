// The instrument's short commands and the connect handshake, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "link/commands.h"
#include "link/port_access.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/transcript_port.h"

namespace dz {
namespace {

// A line whose far end answers each expected command byte with its reply.
class Commands : public ::testing::Test {
 protected:
  Commands() {
    script.onSend = [this](uint8_t b) {
      // Only the front entry can match, so answers are given in the order they were set up. Any
      // other byte sent gets no reply and leaves the entry waiting.
      if (!answers.empty() && answers.front().first == b) {
        script.Queue(answers.front().second);
        answers.pop_front();
      }
    };
  }
  void Answer(uint8_t sent, std::vector<uint8_t> reply) { answers.push_back({sent, reply}); }

  // Declaration order matters: port wraps script and t takes the address of port, and members are
  // built from top to bottom.
  test::ScriptedPort script;
  test::TranscriptPort port{script};
  test::TestProgram t{&port};
  std::deque<std::pair<uint8_t, std::vector<uint8_t>>> answers;
};

TEST_F(Commands, ConnectInNormalModeAcknowledgesNothing) {
  script.Queue({0x11, 0x22});  // left on the line from before: flushed, not acknowledged
  Answer(0x00, {97});
  Answer('a', {'o', 0x55, 0x00, 0x00});
  Connect(*t);
  // In the transcript '>' marks a byte sent and '<' one received. The first 61 is the reply 97,
  // the second the command 'a', which happen to share a value.
  EXPECT_EQ(port.line, "< 11 < 22 > 00 < 61 > 61 < 6F < 55 < 00 < 00");
  EXPECT_EQ(t.console.text, "97 connected 97\r\n");
  EXPECT_EQ(t.console.log, "{7}97 connected 97\r\n");
  EXPECT_TRUE(t->link.Connected);
  EXPECT_FALSE(t->link.SafeModeActive);
  EXPECT_EQ(t->link.SafeModeTag, "");
  EXPECT_EQ(t->link.ConnectReply, 97);
}

TEST_F(Commands, SafeModeNeedsAReplyFrom248AndThePermission) {
  struct Case {
    uint8_t reply;
    bool allowed, safe;
  };
  // The rows share one program, so the fourth, 248 without permission, also shows that Connect
  // drops the safe mode left on by the third.
  const Case cases[] = {{247, true, false},
                        {248, true, true},
                        {255, true, true},
                        {248, false, false},
                        {255, false, false}};
  for (const auto& c : cases) {
    port.Clear();
    t.console.Clear();
    t->link.SafeModeAllowed = c.allowed;
    const uint8_t command = c.safe ? '!' : 'a';
    Answer(0x00, {c.reply});
    // Tied to the expected command: had Connect sent the other one, no 'o' would come back.
    Answer(command, {'o', 0x00, 0x00, 0x00});
    Connect(*t);
    EXPECT_EQ(t->link.SafeModeActive, c.safe) << int(c.reply);
    char start[20];
    std::snprintf(start, sizeof start, "> 00 < %02X > %s", c.reply, c.safe ? "21" : "61");
    // 14 characters cover three entries, such as "> 00 < F8 > 21". What follows differs between
    // the modes, because safe mode adds an FC after received bytes.
    EXPECT_EQ(port.line.substr(0, 14), start) << port.line;
    EXPECT_EQ(t.console.text, std::to_string(c.reply) + " connected " + std::to_string(c.reply) +
                                  (c.safe ? "/S" : "") + "\r\n");
  }
}

TEST_F(Commands, ConnectWithoutInstrumentWaitsUntilAKeyAndTakesIt) {
  // Nothing answers; after 50 failed attempts the operator presses a key.
  script.onIdle = [this] {
    if (port.failedAttempts == 50) t.keyboard.Type("x");
  };
  Connect(*t);
  // With no reply the value counts as 0, below 248, so the normal command 'a' goes out.
  EXPECT_EQ(port.line, "> 00 > 61");
  EXPECT_EQ(t.console.text, "0 no connection\r\n");
  EXPECT_FALSE(t->link.Connected);
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_TRUE(t.keyboard.keys.empty());  // the key was taken, not left for the menu
}

TEST_F(Commands, InstrumentThatDoesNotAcceptLeavesTheWaitToTheOperator) {
  Answer(0x00, {250});
  // 250 selects safe mode although SafeModeAllowed is not set here, so the test relies on it being
  // on in a fresh program. The answer 'x' is not the 'o' that means accepted.
  Answer('!', {'x'});
  t.keyboard.TypeExtended(0x50);  // Down arrow: both of its codes are taken
  Connect(*t);
  // FA itself is not acknowledged, but 78 is: safe mode begins once the first reply has been
  // judged.
  EXPECT_EQ(port.line, "> 00 < FA > 21 < 78 > FC");
  EXPECT_EQ(t.console.text, "250 no connection\r\n");
  EXPECT_FALSE(t->link.Connected);
  EXPECT_TRUE(t->link.SafeModeActive);  // cleared only by the next connect or disconnect
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST_F(Commands, ShortCommandsFrameTheirBytes) {
  struct Case {
    const char* name;
    void (*run)(Program&);
    std::vector<uint8_t> reply;
    const char* line;
    const char* text;
  };
  // Replies include the closing bytes a command has to read: version takes 116 (0x74) and two
  // more. ClearRamByte sends the same 73 as SetRamByte, with 00 in place of the first argument.
  const Case cases[] = {
      {"disconnect", Disconnect, {1, 2}, "> 71 < 01 < 02", "\r\ndisconnected\r\n"},
      {"restart", RestartInstrument, {}, "> 7A", "\r\nreset\r\n"},
      {"version", [](Program& p) { ReadVersion(p); }, {116, 0, 0}, "> 76 < 74 < 00 < 00", ""},
      {"show version",
       ShowVersion,
       {116, 0, 0},
       "> 76 < 74 < 00 < 00",
       "\r\n  Firmware verzija 116\r\n"},
      {"endurance", EeEnduranceTest, {0, 0}, "> 65 < 00 < 00", ""},
      {"set 0x9F",
       [](Program& p) { SetRamByte(p, 7, 0x9F); },
       {0, 0},
       "> 73 > 07 > 9F < 00 < 00",
       ""},
      {"clear 0x38",
       [](Program& p) { ClearRamByte(p, 0x38); },
       {0, 0},
       "> 73 > 00 > 38 < 00 < 00",
       ""},
  };
  for (const auto& c : cases) {
    port.Clear();
    t.console.Clear();
    // Set again for each row, since Disconnect and RestartInstrument change this state. With safe
    // mode off, no FC appears in the expected lines.
    t->link.Connected = true;
    t->link.SafeModeActive = false;
    // Queued before the command runs, which works because these commands, unlike Connect, do not
    // empty the line first.
    script.Queue(c.reply);
    c.run(*t);
    EXPECT_EQ(port.line, c.line) << c.name;
    EXPECT_EQ(t.console.text, c.text) << c.name;
    // A byte left here would be taken as the start of the next command's reply.
    EXPECT_TRUE(script.incoming.empty()) << c.name;
  }
  EXPECT_EQ(t->link.FirmwareVersion, 116);
  RestartInstrument(*t);
  EXPECT_FALSE(t->link.Connected);
}

TEST_F(Commands, DisconnectAndRestartEndSafeMode) {
  t->link.SafeModeActive = true;
  t->link.Connected = true;
  script.Queue({0, 0});
  Disconnect(*t);
  // Both replies are still acknowledged with FC, so safe mode may be cleared only after they have
  // been read. RestartInstrument reads nothing and therefore sends no FC.
  EXPECT_EQ(port.line, "> 71 < 00 > FC < 00 > FC");
  EXPECT_FALSE(t->link.SafeModeActive);
  EXPECT_FALSE(t->link.Connected);
  EXPECT_EQ(t.console.log, "{7}\r\ndisconnected\r\n");
  t->link.SafeModeActive = true;
  port.Clear();
  RestartInstrument(*t);
  EXPECT_EQ(port.line, "> 7A");
  EXPECT_FALSE(t->link.SafeModeActive);
}

TEST_F(Commands, GetRamByteAsksOnlyWhileNoWaitWasAborted) {
  script.Queue({0x42, 0, 0});
  EXPECT_EQ(GetRamByte(*t, 0x75), 0x42);
  EXPECT_EQ(port.line, "> 67 > 75 < 42 < 00 < 00");
  port.Clear();
  t->link.AbortFlag = true;
  script.Queue({0x42, 0, 0});
  EXPECT_EQ(GetRamByte(*t, 0x75), 0);  // skipped: nothing sent, 0 returned
  EXPECT_EQ(port.line, "");
  // SetRamByte goes out whatever the flag says.
  script.incoming.clear();
  // The skipped read left its three bytes in the queue. They had to be cleared, or SetRamByte
  // would have read them as its own reply.
  script.Queue({0, 0});
  SetRamByte(*t, 1, 2);
  EXPECT_EQ(port.line, "> 73 > 01 > 02 < 00 < 00");
}

TEST_F(Commands, FillFFOnlyForItsTwoCodes) {
  const std::pair<uint8_t, bool> cases[] = {
      {0x20, true}, {0x80, true}, {0x00, false}, {0x21, false}};
  for (const auto& [code, sends] : cases) {
    port.Clear();
    t.console.Clear();
    // The byte in the local image decides alone whether anything is sent; 0x21, one above a valid
    // code, must be refused.
    t->data.Image[ee::kFillCode] = code;
    if (sends) script.Queue({0, 0});
    FillFF(*t);
    EXPECT_EQ(port.line, sends ? "> 18 < 00 < 00" : "") << int(code);
    EXPECT_EQ(t.console.text, sends ? "" : "?\?!?!?\r\n") << int(code);
  }
}

}  // namespace
}  // namespace dz
