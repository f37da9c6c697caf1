// The read-out menu: its entry sequence, the key table and how it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/readout_menu.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

const char kPrompt[] =
    "\r\nL-Prenesi zapise  I-Izvjestaj  H-Spremi  D-Dijagram  Z-Reset\r\n"
    "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>";

// Runs the menu against the simulated instrument. Memory() is the instrument's side, changed to
// set a test up; port is declared first because t is built on its address.
class ReadOut : public ::testing::Test {
 protected:
  ReadOut() { t->ClockNow = DateTime{2024, 3, 5, 2, 14, 7, 9, 0, 0}; }
  sim::InstrumentState& Memory() { return port.instrument.Memory(); }
  size_t Count(const std::string& what) const {
    size_t n = 0;
    for (size_t at = t.console.text.find(what); at != std::string::npos;
         at = t.console.text.find(what, at + 1)) {
      ++n;
    }
    return n;
  }

  test::SimPort port;
  test::TestProgram t{&port};
};

TEST_F(ReadOut, EntrySequenceSummaryAndQuit) {
  Memory().firmware = 120;
  t.keyboard.Type("?xq");
  ReadOutMenu(*t);
  // The version and the five RAM bytes carry no checksum: each is read
  // until two reads in a row agree.
  const std::vector<uint8_t> pass = {'g', 0x75, 'g', 0x76, 'g', 0x38, 'g', 0x39, 'g', 0x3A};
  std::vector<uint8_t> entry = {0x00, 'a', 'r', 'v', 'v'};
  entry.insert(entry.end(), pass.begin(), pass.end());
  entry.insert(entry.end(), pass.begin(), pass.end());
  entry.insert(entry.end(), {'s', 0x07, 0x9F});
  ASSERT_GE(port.sent.size(), entry.size());
  EXPECT_EQ(std::vector<uint8_t>(port.sent.begin(), port.sent.begin() + entry.size()), entry);
  EXPECT_EQ(port.sent.back(), 'q');
  // ? shows the connection's reading again: the RAM write to 0x9F leaves it.
  EXPECT_EQ(port.sent.size(), entry.size() + 1);
  EXPECT_EQ(port.instrument.State().ram[0x9F], 7);
  const std::string& text = t.console.text;
  EXPECT_TRUE(text.starts_with("97 connected 97\r\ncsum1="));
  EXPECT_NE(text.find("\r\ntransfer ok\r\n \r\n  Dozimetar broj: 1234"), std::string::npos);
  EXPECT_EQ(Count("  Dozimetar broj: 1234"), 2u);
  EXPECT_EQ(Count(kPrompt), 3u);
  EXPECT_NE(text.find(std::string(kPrompt) + "X\r\n" + kPrompt + "Q\r\n\r\ndisconnected\r\n"),
            std::string::npos);
  EXPECT_TRUE(t.console.log.ends_with("{7}\r\ndisconnected\r\n{7}"));
  EXPECT_FALSE(t->link.Connected);
}

// T sets the clock, as the prompt offers it, and R, the key of earlier
// versions, still does; the extended keys whose scan codes spell them
// (Shift-F1 T, Insert R) send nothing.
TEST_F(ReadOut, TAndRSetTheClock) {
  const std::vector<uint8_t> clockSet = {'s', 1, 0x42, 's', 5, 0x43, 's', 9, 0x44};
  struct Case {
    const char* typed;
    uint8_t extended;  // typed before the letters; 0: none
    bool sets;
  } const cases[] = {{"T", 0, true}, {"t", 0, true},    {"R", 0, true},
                     {"r", 0, true}, {"", 0x54, false}, {"", 0x52, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.extended));
    Memory().firmware = 121;  // no RAM write after the connect
    port.sent.clear();
    t->ClockNow = {};
    t.clock.now = {2024, 2, 29, 4, 13, 0, 5, 9, 50};
    if (c.extended) t.keyboard.TypeExtended(c.extended);
    t.keyboard.Type(c.typed);
    t.keyboard.Type("Q");
    ReadOutMenu(*t);
    const auto at =
        std::search(port.sent.begin(), port.sent.end(), clockSet.begin(), clockSet.end());
    EXPECT_EQ(at != port.sent.end(), c.sets);
    EXPECT_EQ(port.instrument.State().ram[0x42] == 1 && port.instrument.State().ram[0x43] == 5,
              c.sets);
    port.instrument.Memory().ram[0x42] = 0;
    port.instrument.Memory().ram[0x43] = 0;
  }
}

TEST_F(ReadOut, RamWriteOnlyForFirmwareWithTheWriteTrailer) {
  const std::pair<uint8_t, bool> cases[] = {
      {0, true},    {105, true},  {106, false}, {110, false}, {111, true},  {115, true},
      {116, false}, {119, false}, {120, true},  {121, false}, {255, false},
  };
  for (const auto& [fw, writes] : cases) {
    Memory().firmware = fw;
    port.sent.clear();
    t.keyboard.Type("Q");
    ReadOutMenu(*t);
    // The connect, r, v twice, two passes of the five RAM reads.
    const size_t before = 2 + 1 + 2 + 20;
    const bool sawWrite = port.sent.size() >= before + 3 && port.sent[before] == 's' &&
                          port.sent[before + 1] == 0x07 && port.sent[before + 2] == 0x9F;
    EXPECT_EQ(sawWrite, writes) << int(fw);
    EXPECT_EQ(port.sent.size(), before + (writes ? 4u : 1u)) << int(fw);
  }
}

TEST_F(ReadOut, FailedConnectReturnsAtOnce) {
  test::TestProgram none;  // nothing on the line
  none.scripted.onIdle = [&] {
    // The line stays silent, so a key has to end the attempt; it comes at the tenth failed
    // receive.
    if (none.scripted.failed == 10) none.keyboard.Type("x");
  };
  ReadOutMenu(*none);
  EXPECT_EQ(none.scripted.sent, (std::vector<uint8_t>{0x00, 'a'}));
  EXPECT_EQ(none.console.text, "0 no connection\r\n");
  EXPECT_TRUE(none.keyboard.keys.empty()) << "the key that ended the attempt is taken";
}

TEST_F(ReadOut, KeyThatCutsTheConfigurationReadIsTheFirstMenuKey) {
  Memory().firmware = 120;
  port.stallAfter = 5 + 10;  // the connect reply, then ten bytes of the block
  port.onIdle = [this] {
    if (port.received.size() < 15) return;  // the flush before the probe
    t.keyboard.Type("Q");
    // Lifting the stall lets the line answer again for whatever the menu exchanges after the cut.
    port.stallAfter = -1;
    port.onIdle = nullptr;
  };
  ReadOutMenu(*t);
  const std::string& text = t.console.text;
  EXPECT_NE(text.find("transfer aborted\r\n" + std::string(kPrompt) + "Q\r\n"), std::string::npos)
      << text;
  // Neither a summary of the half-read image nor the RAM write.
  EXPECT_EQ(text.find("Dozimetar broj"), std::string::npos);
  // Firmware 120 gets the RAM write after a whole read, so the missing s is due to the cut.
  EXPECT_EQ(std::count(port.sent.begin(), port.sent.end(), 's'), 0);
  EXPECT_EQ(port.sent.back(), 'q');
}

TEST_F(ReadOut, DownloadAndKeysThatLeave) {
  // Three records of 8 bytes, each byte holding its own index. The last byte of record 3 is thus 2
  // * 8 + 7 = 23, the value looked for below in At(3), which counts from 1.
  for (int i = 0; i < 3 * 8; ++i) Memory().events[i] = static_cast<uint8_t>(i);
  sim::SetEventPointer(Memory(), 0x0100 + 3 * 8);
  t.keyboard.Type("L");
  t.keyboard.TypeExtended(0x51);  // PgDn spells Q, but is no command
  t.keyboard.Type("q");
  ReadOutMenu(*t);
  EXPECT_NE(t.console.text.find(std::string(kPrompt) +
                                "L\r\nUKUPNO: 3\r\n\r  1\r  2\r  3\r  transfer ok\r\n"),
            std::string::npos);
  EXPECT_NE(t.console.text.find(std::string(kPrompt) + "\r\n" + kPrompt + "Q\r\n"),
            std::string::npos)
      << t.console.text;
  EXPECT_EQ(t->data.EventCount, 3);
  EXPECT_EQ(t->data.Log.At(3).bytes[7], 23);
  EXPECT_EQ(port.sent.back(), 'q');
}

TEST_F(ReadOut, SuccessfulDoseResetEndsTheMenu) {
  t.keyboard.Type("Z");  // no further key: the reset made closes the menu
  // No question comes up here, so Z alone carries out the reset and no second key is read.
  ReadOutMenu(*t);
  EXPECT_NE(t.console.text.find("  Reset at "), std::string::npos) << t.console.text;
  EXPECT_TRUE(t.console.text.ends_with("\r\ndisconnected\r\n"));
  EXPECT_TRUE(t.keyboard.keys.empty());
}

}  // namespace
}  // namespace dz
