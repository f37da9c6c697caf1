// A generated history checked from the instrument's memory map alone: the
// checker reads configuration, RAM and event bytes at their documented places
// and knows nothing of how the simulator made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/default_instrument.h"
#include "model/history.h"

namespace dz::sim {
namespace {

// A check hands its faults back instead of asserting on the spot, so one test can demand an empty
// list and another a non-empty one. The counts are filled in even when faults were found.
struct Findings {
  std::vector<std::string> faults;
  int records = 0;
  int special = 0;
  std::vector<long> ordinaryIncrements;  // impulses between neighbouring ordinary records
  void Fault(const std::string& f) { faults.push_back(f); }
};

long Be16(const uint8_t* p) {
  return p[0] << 8 | p[1];
}
long Be24(const uint8_t* p) {
  return long{p[0]} << 16 | p[1] << 8 | p[2];
}

// Configuration bytes 93-94 and RAM 0x75/0x76: the stored and live pointers;
// records of 8 bytes from address 0x0100; record bytes 0-1 hours, 2 minutes,
// 3 seconds since the start time, 4-6 the running impulse total, 7 non-zero
// for a special record; RAM 0x38-0x3A total dose, 0x32-0x34 daily dose,
// 0x3E-0x41 total time, 0x42-0x44 clock.
Findings CheckHistory(const uint8_t* config, const uint8_t* ram, const uint8_t* eventMemory,
                      int intervalSeconds) {
  Findings f;
  const long stored = Be16(config + 93);
  const long live = Be16(ram + 0x75);
  if (stored != live) f.Fault("stored and live pointers differ");
  // The pointer names the next free slot: 0x0100 means an empty memory and 0x8000, just past the
  // last slot, a full one of (0x8000 - 0x0100) / 8 = 4064 records.
  if (live < 0x0100 || live > 0x8000 || (live - 0x0100) % 8 != 0) f.Fault("pointer out of place");
  f.records = static_cast<int>((live - 0x0100) / 8);

  // -1 lets a first record with time 0 or total 0 pass, and marks that no ordinary record has been
  // seen yet.
  long lastTime = -1, lastTotal = -1, lastOrdinaryTime = -1, lastOrdinaryTotal = -1;
  for (int i = 0; i < f.records; ++i) {
    const uint8_t* r = eventMemory + 8 * i;
    if (r[2] > 59 || r[3] > 59) f.Fault("record " + std::to_string(i + 1) + ": bad minutes");
    const long t = Be16(r) * 3600 + r[2] * 60 + r[3];
    const long total = Be24(r + 4);
    // Time has to rise strictly, so two records in the same second are a fault; the total may
    // stand still between records.
    if (t <= lastTime) f.Fault("record " + std::to_string(i + 1) + ": time does not increase");
    if (total < lastTotal) f.Fault("record " + std::to_string(i + 1) + ": total falls");
    if (r[7] == 0) {
      // The distance runs from the last ordinary record, over special ones in between: with an
      // interval of 3600, ordinary at 3600, special at 5000 and ordinary at 7200 is correct.
      if (lastOrdinaryTime >= 0 && t - lastOrdinaryTime != intervalSeconds) {
        f.Fault("record " + std::to_string(i + 1) + ": ordinary records not one interval apart");
      }
      // The total runs on through special records, so an increment covers the whole interval even
      // when a special record splits it.
      if (lastOrdinaryTotal >= 0) f.ordinaryIncrements.push_back(total - lastOrdinaryTotal);
      lastOrdinaryTime = t;
      lastOrdinaryTotal = total;
    } else {
      ++f.special;
    }
    lastTime = t;
    lastTotal = total;
  }
  // 32512 bytes are 4064 slots of 8. The first byte that is not erased settles the matter, so the
  // loop reports one fault and stops.
  for (int i = f.records * 8; i < 32512; ++i) {
    if (eventMemory[i] != 0xFF) {
      f.Fault("slot after the last record not erased");
      break;
    }
  }

  const long totalDose = Be24(ram + 0x38);
  const long daily = Be24(ram + 0x32);
  const long totalTime = Be16(ram + 0x3E) * 3600 + ram[0x40] * 60 + ram[0x41];
  if (totalDose < lastTotal) f.Fault("RAM total below the newest record");
  if (daily > totalDose) f.Fault("daily dose above the total");
  if (totalTime < lastTime) f.Fault("total time before the newest record");
  // lastTime is the newest record of either kind. Once a full interval has passed since then, an
  // ordinary record must have come due: newest at 10:00:00 and total time 11:00:00 is a fault at
  // 3600 seconds. A full memory is exempt because it has no slot left for the record.
  if (f.records > 0 && totalTime - lastTime >= intervalSeconds && f.records < 4064) {
    f.Fault("an ordinary record is missing after the newest one");
  }
  if (ram[0x42] < 1 || ram[0x42] > 12 || ram[0x43] > 59 || ram[0x44] > 59) f.Fault("bad clock");
  // The start hour is on a 24-hour scale, unlike the dial in RAM 0x42, which runs from 1 to 12.
  if (config[97] < 1 || config[97] > 12 || config[98] < 1 || config[98] > 31 || config[99] > 23 ||
      config[100] > 59 || config[101] > 59) {
    f.Fault("bad start time");
  }
  return f;
}

// The present is fixed at 14:09:00 on 5 March 2024, so a result depends only on the arguments and
// not on the day the test runs. Without a start, the generator picks one itself.
Instrument Generated(int records, uint64_t seed, std::optional<DateTime> start = std::nullopt) {
  Instrument in(MakeInstrument(InstrumentSetup{}));
  HistoryOptions h;
  h.records = records;
  h.seed = seed;
  h.start = start;
  h.now = DateTime{2024, 3, 5, 2, 14, 0, 9, 0, 0};
  GenerateHistory(in, h);
  return in;
}

TEST(SimHistory, GeneratedHistoriesAreSelfConsistent) {
  for (int records : {0, 1, 5, 48, 300, 4064}) {
    for (uint64_t seed : {1u, 2u, 99u}) {
      const Instrument in = Generated(records, seed);
      const InstrumentState& s = in.State();
      const Findings f = CheckHistory(s.config.data(), s.ram.data(), s.events.data(), 3600);
      EXPECT_TRUE(f.faults.empty()) << records << " records, seed " << seed << ": "
                                    << (f.faults.empty() ? "" : f.faults.front());
      EXPECT_EQ(f.records, records) << seed;
      if (records >= 48) {
        EXPECT_GE(f.special, 1) << records;
        // The upper limit grows with the history: 1 special record for 48, 6 for 300 and 81 for
        // 4064.
        EXPECT_LE(f.special, std::max(1, records / 50)) << records;
        // Background of about 0.1 uSv/h: 26 impulses an hour.
        std::vector<long> inc = f.ordinaryIncrements;
        // The median is used because a few strong exposures would pull a mean far above the
        // background. nth_element reorders its input, hence the copy.
        std::nth_element(inc.begin(), inc.begin() + inc.size() / 2, inc.end());
        EXPECT_NEAR(inc[inc.size() / 2], 26, 8) << records << " records, seed " << seed;
        // At least one exposure well above it.
        EXPECT_GT(*std::max_element(inc.begin(), inc.end()), 1000) << records << " " << seed;
      }
    }
  }
}

TEST(SimHistory, TheDefaultStartMakesTheHistoryEndNow) {
  const Instrument in = Generated(300, 4);
  const InstrumentState& s = in.State();
  EXPECT_EQ(s.ram[0x42], 2);  // 14:09:00 on the dial
  EXPECT_EQ(s.ram[0x43], 9);
  EXPECT_EQ(s.ram[0x44], 0);
  // Start + total time = now (5.3.2024 14:09:00), here within the same year.
  const long total = Be16(&s.ram[0x3E]) * 3600 + s.ram[0x40] * 60 + s.ram[0x41];
  EXPECT_GT(total, 296 * 3600);
  // The year byte counts from 1900, so 2024 is stored as 124.
  EXPECT_EQ(s.config[96], 124);
}

TEST(SimHistory, AGivenStartIsTheStartTime) {
  const Instrument in = Generated(10, 1, DateTime{2019, 11, 30, 0, 22, 0, 15, 0, 0});
  const uint8_t* start = &in.State().config[96];
  EXPECT_EQ(std::vector<uint8_t>(start, start + 6), (std::vector<uint8_t>{119, 11, 30, 22, 15, 0}));
}

TEST(SimHistory, TheSeedDecides) {
  EXPECT_EQ(Generated(200, 5).State().events, Generated(200, 5).State().events);
  EXPECT_NE(Generated(200, 5).State().events, Generated(200, 6).State().events);
}

// Tests the checker itself, since a checker that finds nothing would let the other tests pass. It
// asks only for some fault, not for a particular one.
TEST(SimHistory, TheCheckerCatchesABrokenHistory) {
  const Instrument in = Generated(48, 3);
  struct Case {
    const char* what;
    void (*breakIt)(InstrumentState&);
  } cases[] = {
      {"stored pointer", [](InstrumentState& s) { s.config[94] = 0x08; }},
      {"time going back", [](InstrumentState& s) { s.events[8 * 10 + 1] = 0x00; }},
      {"total falling", [](InstrumentState& s) { s.events[8 * 20 + 4] = 0xFF; }},
      {"RAM total", [](InstrumentState& s) { s.ram[0x39] = s.ram[0x3A] = 0; }},
      {"record missing", [](InstrumentState& s) { s.ram[0x3F] += 2; }},
      {"slot not erased", [](InstrumentState& s) { s.events[8 * 48] = 0; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the damage of one from hiding in the next. With 48 records
    // the live pointer is 0x0280, so the first case makes the stored one 0x0208.
    InstrumentState s = in.State();
    c.breakIt(s);
    EXPECT_FALSE(CheckHistory(s.config.data(), s.ram.data(), s.events.data(), 3600).faults.empty())
        << c.what;
  }
}

}  // namespace
}  // namespace dz::sim
