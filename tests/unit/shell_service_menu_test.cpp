// The service menu: its text, the key table and how it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/service_menu.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

const char kMenu[] =
    "\r\nG-GetRAMbyte,S-SetRAMbyte,M,/-RAMdump,N-VersionNr,T-time set,V-measurement,\r\n"
    "R-Read EE data,W-Write EE data,D-Dump EE data,E-Edit EE byte,1-EE endurance,\r\n"
    "L-Loadevents,I-Izvjestaj,P-Pragovi,?-PrintID,!-Username,A-Adjustment,U-userdata\r\n"
    "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>";

class Service : public ::testing::Test {
 protected:
  sim::InstrumentState& Memory() { return port.instrument.Memory(); }
  // Runs the menu on `keys` (ESC ends it) and returns the bytes it sent.
  std::vector<uint8_t> Run(const std::string& keys) {
    port.sent.clear();
    t.console.Clear();
    t.keyboard.Type(keys);
    ServiceMenu(*t);
    return port.sent;
  }

  test::SimPort port;
  test::TestProgram t{&port};
};

TEST_F(Service, MenuTextUnknownKeysAndEsc) {
  EXPECT_TRUE(Run("k\x1b").empty());
  EXPECT_EQ(t.console.log, std::string("{14}") + kMenu + "K\r\n{14}" + kMenu + "\r\n");
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST_F(Service, SafeModeSwitchTakesEffectAtTheNextConnect) {
  Memory().connectReply = 0xF9;
  Run("+C+\x1b");
  const std::string& text = t.console.text;
  EXPECT_NE(text.find("+\r\n  Safe mode enabled:FALSE\r\n"), std::string::npos);
  EXPECT_NE(text.find("249 connected 249\r\n"), std::string::npos);
  EXPECT_NE(text.find("+\r\n  Safe mode enabled:TRUE\r\n"), std::string::npos);
  EXPECT_TRUE(t->link.SafeModeAllowed);
  EXPECT_FALSE(t->link.SafeModeActive);  // the open connection keeps its mode
  Run("C\x1b");
  EXPECT_NE(t.console.text.find("249 connected 249/S\r\n"), std::string::npos);
}

TEST_F(Service, CommandKeysSendTheirCommands) {
  struct Case {
    const char* keys;
    std::vector<uint8_t> sent;
    const char* shows;
  };
  const Case cases[] = {
      {"C", {0x00, 'a'}, "97 connected 97\r\n"},
      {"qQ", {'q', 'q'}, "Q\r\n\r\ndisconnected\r\n"},  // the menu stays open
      {"N", {'v'}, "  Firmware verzija 126\r\n"},
      {"Y", {'z'}, "Y\r\n\r\nreset\r\n"},
      {"1", {'e'}, "1\r\n"},
      {"R", {'r'}, "transfer ok\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(std::string(c.keys) + "\x1b"), c.sent) << c.keys;
    EXPECT_NE(t.console.text.find(c.shows), std::string::npos) << c.keys << "\n" << t.console.text;
  }
}

TEST_F(Service, BlockWritesReachTheInstrument) {
  Run("R\x1b");
  t->data.Image[ee::kSource] = 4;
  t->data.Image[ee::kUserName] = 'Z';
  const auto sent = Run("W\x1b");
  EXPECT_EQ(sent[0], 'v');
  EXPECT_EQ(sent[1], 'w');
  EXPECT_EQ(port.instrument.State().config[ee::kSource], 4);
  EXPECT_NE(port.instrument.State().config[ee::kUserName], 'Z');  // the high half is U's
  EXPECT_NE(t.console.text.find("  checksum sent  : "), std::string::npos);
  EXPECT_EQ(t.console.text.find("Greska"), std::string::npos);
  Run("U\x1b");
  EXPECT_EQ(port.instrument.State().config[ee::kUserName], 'Z');
}

TEST_F(Service, XResetsTheDoseButDoesNotRestart) {
  const auto sent = Run("RX\x1b");  // a reset writes back a configuration read first
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 'z'), 0);
  EXPECT_NE(t.console.text.find("  Reset at "), std::string::npos) << t.console.text;
  // A reset made ends only the read-out menu; this one goes on to ESC.
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST_F(Service, EscReadInsideAToolEndsTheMenu) {
  // The RAM byte tool reads its address as two keys; the second is ESC.
  Run("G0\x1b");
  EXPECT_TRUE(t.keyboard.keys.empty());
}

}  // namespace
}  // namespace dz
