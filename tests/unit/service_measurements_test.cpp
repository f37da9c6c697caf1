/*
 * Turns instrument readings into display lines and compares them as exact text, first from fixed
 * byte arrays and then through ShowMeasurements. The firmware version picks the unit and the scale
 * of the rate, so it has to be known before formatting. In the full runs a fake RAM or the
 * simulated instrument answers the 'g' requests, which brings out the read order, the version
 * query and the effect of a key that ends a wait.
 */
#include <gtest/gtest.h>

#include <map>

#include "service/measurements.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

using Bytes = std::array<uint8_t, 12>;

// Daily dose, total dose, alarm threshold (high first), rate high 0x30, rate low 0x2F, F.
std::string Lines(uint8_t firmware, uint8_t factorC, const Bytes& bytes) {
  test::TestProgram t;
  t->link.FirmwareVersion = firmware;
  t->data.Image[11] = factorC;
  return MeasurementDoseLines(*t, bytes);
}

TEST(MeasurementView, DoseLinesInMicrosievert) {
  // The first three fields are 24-bit counts: 00 04 D2 is 1234, 01 00 00 is 65536 and 00 66 66 is
  // 26214. With factor 100 the expected doses fit count * 100 / 26214.4, so 65536 gives 250.0 uSv.
  // The rate count 0x0064 is 100, and 100 * 16 / 64 gives 25 uSv/h.
  const Bytes bytes = {0x00, 0x04, 0xD2, 0x01, 0x00, 0x00, 0x00, 0x66, 0x66, 0x00, 0x64, 16};
  EXPECT_EQ(Lines(121, 100, bytes),
            "  dnevna doza:       4.7 uSv      1234 impulsa\r\n"
            "  ukupna doza:     250.0 uSv     65536 impulsa\r\n"
            "  alarm prag :       100 uSv     26214 impulsa\r\n"
            "  brzina doze:        25 uSv/h     100 impulsa\r\n");
}

TEST(MeasurementView, DoseLinesInTheOlderUnit) {
  // In mR the expected doses fit count * 100 / 262144, so 04 00 00 gives 100.00. FF FF FF is the
  // largest 24-bit count and rounds to 6400.00. The rate is 320 * 8 / 1024 = 2.5.
  const Bytes bytes = {0x04, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x28, 0x00, 0x00, 0x01, 0x40, 8};
  EXPECT_EQ(Lines(110, 100, bytes),
            "  dnevna doza:    100.00 mR     262144 impulsa\r\n"
            "  ukupna doza:   6400.00 mR   16777215 impulsa\r\n"
            "  alarm prag :   1000.00 mR    2621440 impulsa\r\n"
            "  brzina doze:         3 mR/h      320 impulsa\r\n");  // 2.5 rounds up
}

TEST(MeasurementView, RateByFirmware) {
  struct Case {
    uint8_t firmware;
    const char* line;
  } const cases[] = {
      {119, "  brzina doze:         2 mR/h      100 impulsa\r\n"},  // 1600 / 1024
      {120, "  brzina doze:        25 uSv/h     100 impulsa\r\n"},  // 1600 / 64
      {125, "  brzina doze:        25 uSv/h     100 impulsa\r\n"},
      {126, "  brzina doze:        50 uSv/h     200 impulsa\r\n"},  // count doubled
  };
  const Bytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x64, 16};
  for (const Case& c : cases) {
    const std::string lines = Lines(c.firmware, 100, bytes);
    // The rate line comes last in the string, so the text from its label to the end is that line
    // alone.
    EXPECT_EQ(lines.substr(lines.rfind("  brzina")), c.line) << int{c.firmware};
  }
}

TEST(MeasurementView, TimeLines) {
  // 0x012C is 300 hours. Hours are padded to two digits but not cut, so the 16-bit maximum 65535
  // still prints in full.
  EXPECT_EQ(MeasurementTimeLine("  ukupno vrijeme : ", 0x012C, 5, 9),
            "  ukupno vrijeme : 300:05:09\r\n");
  EXPECT_EQ(MeasurementTimeLine("  tocno vrijeme  : ", 0, 0, 0), "  tocno vrijeme  : 00:00:00\r\n");
  EXPECT_EQ(MeasurementTimeLine("  vrijeme u polju: ", 65535, 59, 7),
            "  vrijeme u polju: 65535:59:07\r\n");
}

// An instrument whose RAM answers every 'g' with the value stored for that
// address, followed by the two-byte trailer.
struct RamPort {
  // The handler captures this, so the object must stay at its address and outlive the sends it
  // answers.
  explicit RamPort(test::TestProgram& t) : t(t) {
    t.scripted.onSend = [this](uint8_t b) {
      if (awaitingAddress) {
        awaitingAddress = false;
        reads.push_back(b);
        // An address missing from ram reads as 0, because the map's operator[] inserts a zero for
        // it.
        this->t.scripted.Queue({ram[b], 0x00, 0x00});
        if (b == keyAfter) this->t.keyboard.Type("x");
      } else if (b == 'g') {
        awaitingAddress = true;
      }
    };
  }
  test::TestProgram& t;
  std::map<uint8_t, uint8_t> ram;
  std::vector<uint8_t> reads;
  bool awaitingAddress = false;
  int keyAfter = -1;  // the line falls silent after this address and a key is typed
};

TEST(ShowMeasurements, ReadsEveryByteInOrderAndShowsSevenLines) {
  test::TestProgram t;
  t->link.FirmwareVersion = 121;
  t->data.Image[11] = 100;
  t->link.AbortFlag = true;  // left over from an earlier wait
  RamPort port(t);
  port.ram = {{0x34, 0xD2}, {0x33, 0x04}, {0x42, 1}, {0x43, 5}, {0x44, 9}, {0x3E, 1},
              {0x3F, 0x2C}, {0x40, 5},    {0x41, 9}, {0x3B, 2}, {0x3C, 3}, {0x3D, 4}};
  ShowMeasurements(*t);
  // The twelve dose and rate bytes come first, in the order the formatter takes them, then the
  // clock, the total time with its two hour bytes 0x3E and 0x3F, and the field time. Seeing all 22
  // reads also shows that the stale AbortFlag did not stop them.
  const std::vector<uint8_t> order = {0x32, 0x33, 0x34, 0x38, 0x39, 0x3A, 0x35, 0x36,
                                      0x37, 0x30, 0x2F, 0x49, 0x42, 0x43, 0x44, 0x3E,
                                      0x3F, 0x40, 0x41, 0x3B, 0x3C, 0x3D};
  EXPECT_EQ(port.reads, order);
  EXPECT_EQ(t.console.text,
            "\r\n"
            "  dnevna doza:       4.7 uSv      1234 impulsa\r\n"
            "  ukupna doza:       0.0 uSv         0 impulsa\r\n"
            "  alarm prag :         0 uSv         0 impulsa\r\n"
            "  brzina doze:         0 uSv/h       0 impulsa\r\n"
            "  tocno vrijeme  : 01:05:09\r\n"
            "  ukupno vrijeme : 300:05:09\r\n"
            "  vrijeme u polju: 02:03:04\r\n");
}

TEST(ShowMeasurements, AsksForAFirmwareVersionNotYetRead) {
  test::SimPort port;  // firmware 126: the rate count is doubled
  test::TestProgram t(&port);
  port.instrument.Memory().ram[0x2F] = 0x64;
  port.instrument.Memory().ram[0x30] = 0x00;
  port.instrument.Memory().ram[0x49] = 16;
  ShowMeasurements(*t);
  ASSERT_GE(port.sent.size(), 3u);
  // The version has to be asked before the first 'g'. With 126 the count 100 is doubled to 200,
  // and 200 * 16 / 64 gives the 50 uSv/h expected below.
  EXPECT_EQ(port.sent[0], 'v');
  EXPECT_EQ(port.sent[1], 'g');
  EXPECT_EQ(t->link.FirmwareVersion, 126);
  EXPECT_NE(t.console.text.find("  brzina doze:        50 uSv/h     200 impulsa\r\n"),
            std::string::npos)
      << t.console.text;
}

TEST(ShowMeasurements, AKeyDuringAReadSkipsTheRestButShowsAllLines) {
  test::TestProgram t;
  t->link.FirmwareVersion = 121;
  // The handler RamPort installs here is replaced by the assignment below; port then serves as
  // storage for the RAM values, the read list and the address state.
  RamPort port(t);
  port.ram = {{0x32, 0x01}};
  // The value of 0x38 never comes: the key ends that wait.
  t.scripted.onSend = [&](uint8_t b) {
    if (port.awaitingAddress) {
      port.awaitingAddress = false;
      port.reads.push_back(b);
      if (b == 0x38) {
        t.keyboard.Type("x");
      } else {
        t.scripted.Queue({port.ram[b], 0x00, 0x00});
      }
    } else if (b == 'g') {
      port.awaitingAddress = true;
    }
  };
  ShowMeasurements(*t);
  EXPECT_EQ(port.reads, (std::vector<uint8_t>{0x32, 0x33, 0x34, 0x38}));
  EXPECT_TRUE(t->link.AbortFlag);
  EXPECT_EQ(t.keyboard.keys.size(), 1u) << "the key waits for the menu";
  size_t lines = 0;
  // Nine line ends are the leading blank line, seven measurement lines and the abort message.
  // Stepping by 2 moves past the pair just found.
  for (size_t at = 0; (at = t.console.text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 9u) << t.console.text;
  // The last says that the values carry no meaning.
  EXPECT_TRUE(t.console.log.ends_with("{140}transfer aborted\r\n{14}")) << t.console.log;
}

}  // namespace
}  // namespace dz
