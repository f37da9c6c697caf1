// The service tools against the in-process instrument: the bytes they send,
// and what the instrument holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "link/transfers.h"
#include "service/alarm_level.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"
#include "service/memory_tools.h"
#include "service/user_name.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

using Bytes = std::vector<uint8_t>;

class ServiceOnInstrument : public ::testing::Test {
 protected:
  sim::InstrumentState& Memory() { return port.instrument.Memory(); }
  const sim::InstrumentState& State() const { return port.instrument.State(); }
  // Reads the configuration as the read-out menu does on entry and forgets the line.
  void ReadImage() {
    ReadEeImage(*t);
    ASSERT_EQ(t->link.LocalSum, t->link.RemoteSum);
    port.sent.clear();
    t.console.Clear();
  }

  test::SimPort port;
  test::TestProgram t{&port};
};

TEST_F(ServiceOnInstrument, DoseResetSendsItsCommandsInOrderAndStartsANewPeriod) {
  // A period under way: doses, times, records.
  for (uint8_t a : {0x2D, 0x2E, 0x32, 0x33, 0x34, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
                    0x40, 0x41, 0x4B, 0x4C}) {
    Memory().ram[a] = 0x5A;
  }
  sim::SetEventPointer(Memory(), 0x0100 + 40 * 8);
  const Bytes threshold(State().ram.begin() + 0x15, State().ram.begin() + 0x18);
  ASSERT_NE(threshold, Bytes(3, 0));
  ReadImage();
  t->data.LogDownloaded = true;  // the records were downloaded: no question
  t.clock.now = {2001, 3, 5, 1, 21, 0, 7, 5, 0};

  const bool made = ResetDose(*t);

  Bytes expected;
  for (uint8_t a : {0x2D, 0x2E, 0x32, 0x33, 0x34, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
                    0x40, 0x41, 0x4B, 0x4C}) {
    expected.insert(expected.end(), {'s', 0x00, a});
  }
  expected.insert(expected.end(), {'s', 0x01, 0x75, 's', 0x00, 0x76});          // 19 RAM commands
  expected.insert(expected.end(), {'s', 9, 0x42, 's', 7, 0x43, 's', 5, 0x44});  // 21:07:05
  ASSERT_GE(port.sent.size(), expected.size() + 2 + 64);
  EXPECT_EQ(Bytes(port.sent.begin(), port.sent.begin() + static_cast<long>(expected.size())),
            expected);
  // The version is read once in this pass, then the high half goes out and is confirmed.
  const size_t at = expected.size();
  EXPECT_EQ(port.sent[at], 'v');
  EXPECT_EQ(port.sent[at + 1], 'u');
  EXPECT_EQ(Bytes(port.sent.begin() + static_cast<long>(at) + 2, port.sent.end() - 1),
            Bytes(t->data.Image.begin() + 64, t->data.Image.begin() + 128));
  EXPECT_EQ(port.sent.back(), 'Y');

  for (uint8_t a : {0x2D, 0x2E, 0x32, 0x33, 0x34, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
                    0x40, 0x41, 0x4B, 0x4C}) {
    EXPECT_EQ(State().ram[a], 0) << std::hex << int{a};
  }
  EXPECT_EQ(Bytes(State().ram.begin() + 0x15, State().ram.begin() + 0x18), threshold)
      << "the alarm threshold is left alone";
  EXPECT_EQ(sim::LivePointer(State()), 0x0100);
  const Bytes start = {101, 3, 5, 21, 7, 5};
  EXPECT_EQ(Bytes(State().config.begin() + 96, State().config.begin() + 102), start);
  EXPECT_EQ(State().config[93], 0x01);
  EXPECT_EQ(State().config[94], 0x00);
  EXPECT_EQ(State().ram[0x42], 9);
  EXPECT_EQ(State().ram[0x43], 7);
  EXPECT_EQ(State().ram[0x44], 5);

  EXPECT_TRUE(made);
  EXPECT_NE(t.console.text.find("\r\n\r\n  Reset at 5.3.2001. 21:07:05\r\n"), std::string::npos)
      << t.console.text;
}

// Passes the line through to the instrument, but changes the byte with the
// index `corruptAt` among all bytes sent.
class CorruptingPort : public PortService {
 public:
  explicit CorruptingPort(PortService& inner) : inner_(inner) {}
  PortStatus Init(int16_t port, uint8_t params) override { return inner_.Init(port, params); }
  PortStatus Send(int16_t port, uint8_t b) override {
    if (sent_++ == corruptAt) b = static_cast<uint8_t>(b ^ 0x01);
    return inner_.Send(port, b);
  }
  ReceiveAttempt Receive(int16_t port) override { return inner_.Receive(port); }

  int corruptAt = -1;

 private:
  PortService& inner_;
  int sent_ = 0;
};

void ExpectResetFailed(test::TestProgram& t) {
  EXPECT_NE(t.console.log.find("{140}  Greska u prijenosu\a\a\a\a\r\n{14}"), std::string::npos)
      << t.console.log;
  // The reset says it once, with its four bells; the write of the high half
  // inside it adds no line of its own.
  EXPECT_EQ(t.console.text.find("Greska"), t.console.text.rfind("Greska")) << t.console.text;
  EXPECT_EQ(t.console.text.find("Reset at"), std::string::npos);
}

TEST(DoseResetOnInstrument, SumThatDiffersIsAFailure) {
  test::SimPort sim;
  CorruptingPort line(sim);
  // 22 RAM commands of 3 bytes, 'v', 'u', then the data: the tenth data byte.
  line.corruptAt = 22 * 3 + 2 + 9;
  test::TestProgram t(&line);
  const sim::InstrumentState before = sim.instrument.State();
  t->data.ImageChecked = true;   // as after a configuration read whose sums agreed
  t->data.LogDownloaded = true;  // and a whole download

  EXPECT_FALSE(ResetDose(*t));
  ExpectResetFailed(t);
  EXPECT_EQ(sim.sent.back(), 0x00) << "the block is rejected";
  EXPECT_EQ(Bytes(sim.instrument.State().config.begin() + 64, sim.instrument.State().config.end()),
            Bytes(before.config.begin() + 64, before.config.end()));
  // Nothing is undone: the counters are cleared, and a second Z repeats the reset.
  EXPECT_EQ(sim::LivePointer(sim.instrument.State()), 0x0100);
}

TEST_F(ServiceOnInstrument, ResetWhoseSumNeverCameIsAFailureEvenWhenTheBytesMatch) {
  ReadImage();
  t->data.LogDownloaded = true;
  // A high half whose sum after the reset is 257 = 0x0101: the bytes the
  // failed waits return (1, 1) would match it.
  std::fill(t->data.Image.begin() + 64, t->data.Image.begin() + 128, 0);
  t->data.Image[127] = 114;  // 1 (byte 93) + 101 + 3 + 5 + 21 + 7 + 5 + 114 = 257
  t.clock.now = {2001, 3, 5, 1, 21, 0, 7, 5, 0};
  port.failByte = 1;
  // 22 RAM commands with their trailers and the version reply, then silence.
  port.stallAfter = static_cast<int64_t>(port.received.size()) + 22 * 2 + 3;
  port.onIdle = [this] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };

  EXPECT_FALSE(ResetDose(*t));
  EXPECT_EQ(t->link.LocalSum, 257);
  EXPECT_EQ(t->link.RemoteSum, 257);
  ExpectResetFailed(t);
  EXPECT_TRUE(t->link.AbortFlag);
}

TEST_F(ServiceOnInstrument, AlarmLevelEightBecomesActive) {
  ReadImage();
  const Bytes level8(State().config.begin() + 37, State().config.begin() + 40);
  ASSERT_NE(level8, Bytes(3, 0));
  t->link.FirmwareVersion = State().firmware;
  t.keyboard.Type("8");
  SelectAlarmLevel(*t);
  EXPECT_EQ(port.sent, (Bytes{'s', level8[0], 0x15, 's', level8[1], 0x16, 's', level8[2], 0x17}));
  EXPECT_EQ(Bytes(State().ram.begin() + 0x15, State().ram.begin() + 0x18), level8);
  EXPECT_EQ(t->data.Image[95], 7);
  EXPECT_NE(State().config[95], 7) << "byte 95 waits for the next high-half write";
}

TEST_F(ServiceOnInstrument, RamDumpStopsWhereAKeyEndedTheWait) {
  for (int a = 0; a < 256; ++a)
    Memory().ram[static_cast<size_t>(a)] = static_cast<uint8_t>(a ^ 0x3C);
  // Each read is 'g', address, then value and trailer: the line goes silent
  // before the value of the twelfth address (0x8B) and the operator presses a key.
  port.stallAfter = 11 * 3;
  port.onIdle = [this] {
    if (t.keyboard.keys.empty()) t.keyboard.Type("k");
  };
  DumpRam(*t, 0x80, 0xFF);
  EXPECT_EQ(port.sent.size(), 12u * 2) << "no command after the aborted read";
  EXPECT_EQ(Bytes(port.sent.end() - 2, port.sent.end()), (Bytes{'g', 0x8B}));
  const std::string& text = t.console.text;
  EXPECT_EQ(text,
            "\r\n  80:BC  81:BD  82:BE  83:BF  84:B8  85:B9  86:BA  87:BB \r\n"
            "  88:B4  89:B5  8A:B6  8B:00");
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(t.keyboard.keys.size(), 1u) << "the key is left for the menu";
}

TEST_F(ServiceOnInstrument, BackupMenuStoresTheCalibrationHalfInTheSpareArea) {
  ReadImage();
  Memory().spare.fill(0x00);
  t.keyboard.Type("#\r");
  t.keyboard.Type("5");  // copy the calibration half into EeSpare
  t.keyboard.Type("3");  // and write it to the spare area
  t.keyboard.Type("2");  // read the spare area back
  t.keyboard.Type("d");  // show both images
  t.keyboard.Type("Q");
  const Key last = EnterUserName(*t);

  EXPECT_TRUE(
      std::equal(State().config.begin(), State().config.begin() + 64, State().spare.begin()));
  EXPECT_TRUE(std::all_of(State().spare.begin() + 64, State().spare.end(),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(t->data.Image.begin(), t->data.Image.begin() + 64, t->data.Spare.begin()));
  EXPECT_TRUE(last.Is('Q'));
  const std::string& text = t.console.text;
  const size_t dump = text.find("\r\n\r\n  00: ");
  ASSERT_NE(dump, std::string::npos) << text;
  for (int row = 0; row < 4; ++row) {
    const std::string imageRow = ImageDumpRow(t->data.Image, row);
    EXPECT_EQ(ImageDumpRow(t->data.Spare, row), imageRow);
    EXPECT_NE(text.find(imageRow + ImageDumpRow(t->data.Image, row + 1)), std::string::npos);
  }
  EXPECT_NE(text.find("transfer ok"), std::string::npos);
  EXPECT_EQ(text.find("Greska"), std::string::npos);
}

TEST_F(ServiceOnInstrument, BackupMenuFillsTheEventMemoryOnlyForItsCodes) {
  struct Case {
    uint8_t code;  // configuration byte 41
    bool fills;
  } const cases[] = {{0x20, true}, {0x80, true}, {0x00, false}, {0x21, false}};
  for (const Case& c : cases) {
    Memory().events.fill(0x11);
    Memory().config[41] = c.code;
    ReadImage();
    t.keyboard.Type("|q");
    BackupMenu(*t);
    EXPECT_EQ(port.sent, c.fills ? Bytes{0x18} : Bytes{}) << int{c.code};
    EXPECT_EQ(State().events[0], c.fills ? 0xFF : 0x11) << int{c.code};
    EXPECT_EQ(t.console.text.find("?\?!?!?") != std::string::npos, !c.fills) << int{c.code};
  }
}

}  // namespace
}  // namespace dz
