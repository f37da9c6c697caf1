// The simulated instrument as time passes: clock dial, counters, records and
// the values it derives for the program to read.
#include <gtest/gtest.h>

#include "model/default_instrument.h"
#include "model/instrument.h"

namespace dz::sim {
namespace {

// The date is fixed and only the time of day varies; hours are given on the 24-hour scale and the
// instrument turns them into its dial.
InstrumentState At(int hour, int minute, int second, uint8_t firmware = 126) {
  InstrumentSetup setup;
  setup.firmware = firmware;
  setup.now = DateTime{2024, 3, 5, 2, hour, 0, minute, second, 0};
  return MakeInstrument(setup);
}

// A rate of 0 and an interval of 0 switch off dose and ordinary records, so that each test turns
// on just the activity it measures.
LiveSettings Quiet() {
  LiveSettings live;
  live.doseRateUsvPerHour = 0;
  live.recordIntervalSeconds = 0;
  return live;
}

// Noon and midnight both read 12 and the dial has no 0: 12:59:59 goes on to 1:00:00, and 22:30
// plus two hours reads 12:30. The case with 0 seconds checks the dial as it is first set up.
TEST(SimLive, ClockTicksOnATwelveHourDial) {
  struct Case {
    int h, m, s;
    int64_t seconds;
    uint8_t dial, minute, second;
  } cases[] = {
      {9, 5, 3, 1, 9, 5, 4},
      {12, 59, 59, 1, 1, 0, 0},
      {11, 59, 59, 1, 12, 0, 0},
      {23, 59, 59, 1, 12, 0, 0},
      {0, 0, 0, 0, 12, 0, 0},
      {13, 0, 0, 3600, 2, 0, 0},
      {22, 30, 0, 2 * 3600, 12, 30, 0},
  };
  for (const Case& c : cases) {
    Instrument in(At(c.h, c.m, c.s), Quiet());
    in.Advance(c.seconds * 1000);
    const auto& ram = in.State().ram;
    EXPECT_EQ(ram[0x42], c.dial) << c.h << ":" << c.m << ":" << c.s << " + " << c.seconds;
    EXPECT_EQ(ram[0x43], c.minute) << c.h << ":" << c.m << ":" << c.s << " + " << c.seconds;
    EXPECT_EQ(ram[0x44], c.second) << c.h << ":" << c.m << ":" << c.s << " + " << c.seconds;
  }
}

TEST(SimLive, ClockRunsOnFromAValueTheProgramWrote) {
  Instrument in(At(10, 0, 0), Quiet());
  for (auto [v, a] : {std::pair{1, 0x42}, {5, 0x43}, {9, 0x44}}) {
    // The write command takes the value before the address, so the three rounds set the dial to
    // 1:05:09.
    in.Receive('s');
    in.Receive(static_cast<uint8_t>(v));
    in.Receive(static_cast<uint8_t>(a));
  }
  // The 999 ms must be kept and added to the next call: the second turns over on the one further
  // millisecond.
  in.Advance(999);
  EXPECT_EQ(in.State().ram[0x44], 9) << "less than a second";
  in.Advance(1);
  EXPECT_EQ(in.State().ram[0x42], 1);
  EXPECT_EQ(in.State().ram[0x43], 5);
  EXPECT_EQ(in.State().ram[0x44], 10);
}

TEST(SimLive, DoseAndTimeCountersRunWithTheRate) {
  LiveSettings live = Quiet();
  live.doseRateUsvPerHour = 100;  // 26214 impulses an hour
  Instrument in(At(8, 0, 0), live);
  in.Advance(int64_t{2} * 3600 * 1000);
  const InstrumentState& s = in.State();
  const uint32_t total = Ram24(s, 0x38);
  // Two hours give 52428 impulses on average, and the standard deviation of such a count is its
  // square root, about 229.
  EXPECT_NEAR(total, 2 * 26214, 5 * 229) << "within five standard deviations";
  EXPECT_EQ(Ram24(s, 0x32), total) << "no midnight passed";
  EXPECT_EQ(Ram16(s, 0x3E), 2);
  EXPECT_EQ(s.ram[0x40], 0);
  EXPECT_EQ(s.ram[0x41], 0);
  EXPECT_EQ(s.ram[0x3B], 2) << "time in field: above 1 uSv/h";
  // Background is not time in the field.
  in.Live().doseRateUsvPerHour = 0.1;
  in.Advance(600 * 1000);
  EXPECT_EQ(in.State().ram[0x3B], 2);
  EXPECT_EQ(in.State().ram[0x3C], 0);
  EXPECT_EQ(in.State().ram[0x40], 10);
}

// The run covers 23:00 to 00:01. At 1000 uSv/h an hour brings about 262,000 impulses and the last
// minute about 4,400, so a daily dose that was cleared lies well below a twentieth of the total.
TEST(SimLive, MidnightClearsTheDailyDoseOnly) {
  LiveSettings live = Quiet();
  live.doseRateUsvPerHour = 1000;
  Instrument in(At(23, 0, 0), live);
  in.Advance(int64_t{3600} * 1000 + 60 * 1000);
  const InstrumentState& s = in.State();
  EXPECT_GT(Ram24(s, 0x38), 200000u);
  EXPECT_LT(Ram24(s, 0x32), Ram24(s, 0x38) / 20) << "only the minute after midnight";
  EXPECT_GT(Ram24(s, 0x32), 0u);
  EXPECT_EQ(s.ram[0x42], 12);
  EXPECT_EQ(s.ram[0x43], 1);
}

TEST(SimLive, RecordsAppearEveryIntervalWithTheRunningTotal) {
  LiveSettings live = Quiet();
  live.doseRateUsvPerHour = 10;
  live.recordIntervalSeconds = 600;
  Instrument in(At(8, 0, 0), live);
  // Five seconds past the third interval: records are due at 600, 1200 and 1800 seconds and no
  // fourth one yet. Three records of 8 bytes move the pointer from 0x0100 to 0x0118.
  in.Advance(int64_t{1800} * 1000 + 5000);
  const InstrumentState& s = in.State();
  ASSERT_EQ(RecordsHeld(s), 3);
  EXPECT_EQ(s.config[93] << 8 | s.config[94], 0x0118) << "stored pointer follows the live one";
  uint32_t last = 0;
  for (int i = 0; i < 3; ++i) {
    const uint8_t* r = &s.events[8 * i];
    const int seconds = (r[0] << 8 | r[1]) * 3600 + r[2] * 60 + r[3];
    EXPECT_EQ(seconds, 600 * (i + 1));
    const uint32_t total = uint32_t{r[4]} << 16 | r[5] << 8 | r[6];
    EXPECT_GE(total, last);
    EXPECT_EQ(r[7], 0);
    last = total;
  }
  EXPECT_GE(Ram24(s, 0x38), last);
  EXPECT_EQ(s.events[24], 0xFF) << "the next slot is still erased";
}

TEST(SimLive, AFullMemoryTakesNoMoreRecords) {
  LiveSettings live = Quiet();
  live.recordIntervalSeconds = 60;
  InstrumentState s = At(8, 0, 0);
  // 0x7FF8 is the last slot. Three records come due in 180 seconds but only one fits, and the
  // pointer must then stay at 0x8000.
  SetEventPointer(s, 0x7FF8);
  Instrument in(s, live);
  in.Advance(180 * 1000);
  EXPECT_EQ(LivePointer(in.State()), 0x8000);
  EXPECT_EQ(RecordsHeld(in.State()), 4064);
}

TEST(SimLive, SpecialRecordsComeNowAndThen) {
  LiveSettings live = Quiet();
  live.specialMeanSeconds = 3600;
  Instrument in(At(8, 0, 0), live, 7);
  in.Advance(int64_t{48} * 3600 * 1000);
  const int n = RecordsHeld(in.State());
  // About 48 records are expected in 48 hours; the limits are wide because their times are random.
  // Ordinary records are off, so every record held must carry a non-zero last byte.
  EXPECT_GT(n, 20);
  EXPECT_LT(n, 90);
  for (int i = 0; i < n; ++i) EXPECT_NE(in.State().events[8 * i + 7], 0) << i;
}

TEST(SimLive, RateIsShownWithTheInstrumentsCalibration) {
  // What the program computes from RAM 0x2F/0x30 and 0x49.
  auto shown = [](const InstrumentState& s) {
    // The low byte comes first here, unlike in the dose and time counters. From firmware 126 on
    // the program doubles the number, so the instrument has to store half of it.
    int n = s.ram[0x30] << 8 | s.ram[0x2F];
    if (s.firmware > 125) n *= 2;
    return s.ram[0x49] * n / (s.firmware >= 120 ? 64.0 : 1024.0);
  };
  struct Case {
    uint8_t firmware;
    double rate;     // uSv/h at the detector
    double display;  // in the firmware's unit
  } cases[] = {{126, 50, 50}, {121, 50, 50}, {119, 50, 5}, {126, 20000, 20000}, {110, 3, 0.3}};
  for (const Case& c : cases) {
    LiveSettings live = Quiet();
    live.doseRateUsvPerHour = c.rate;
    Instrument in(At(8, 0, 0, c.firmware), live);
    // Nothing is advanced first: the rate bytes must be right as soon as the instrument exists.
    // The fixed 0.02 leaves room for rounding in small displays such as 0.3, where one per cent
    // would be too strict.
    EXPECT_NEAR(shown(in.State()), c.display, c.display * 0.01 + 0.02) << int(c.firmware);
  }
  // A factor C twice as large shows twice the rate.
  LiveSettings live = Quiet();
  live.doseRateUsvPerHour = 50;
  InstrumentState s = At(8, 0, 0);
  s.config[11] = 200;
  EXPECT_NEAR(shown(Instrument(s, live).State()), 100, 1);
}

}  // namespace
}  // namespace dz::sim
