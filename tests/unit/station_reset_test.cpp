// The station's filing against the in-process instrument: the import comes
// before any reset, a memory below the percentage or an import that failed
// is never reset, dose counted since the read-out stops the reset, and a
// reset whose write fails leaves the instrument's memories as they were,
// byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/memory_map.h"
#include "service/link_lines.h"
#include "station/filing.h"
#include "station/read_out.h"
#include "station/unattended_line.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

constexpr int kAttemptMs = 50;

// An archive that says what a test wants, and lets it look at the instrument
// at the moment of the import.
struct FakeArchive : ReadOutArchive {
  bool accepts = true;
  std::function<void()> onImport;
  int imports = 0;
  bool Prepare(std::string&) override { return true; }
  bool Import(const SavedDataFile&, std::string& why, ArchiveFiling&) override {
    ++imports;
    if (onImport) onImport();
    if (!accepts) why = "archive.sqlite: disk I/O error";
    return accepts;
  }
};

struct Station {
  test::SimPort port;
  test::FakeConsole console;
  test::FakeClock clock;
  test::FakeTone tone;
  test::FakeTextOutputs outputs;
  Settings settings;
  UnattendedLine line{port, nullptr, clock};
  Program p{
      Services{line, console, line, clock, tone, outputs, nullptr, settings, nullptr, 0, nullptr}};
  OperatorLinkLines lines{p};
  FakeArchive archive;
  FilingSetup filing{&archive, {}, 90};

  explicit Station(int records) {
    sim::InstrumentState& m = port.instrument.Memory();
    for (int i = 0; i < records * kRecordSize; ++i) m.events[i] = static_cast<uint8_t>(i * 7 + 3);
    sim::SetEventPointer(m, static_cast<uint16_t>(0x0100 + records * kRecordSize));
    sim::SetRam24(m, ram::kTotalDose, 123456);
    port.onIdle = [this] { clock.elapsedMs += kAttemptMs; };
    p.svc.linkEvents = &lines;
    p.link.SafeModeAllowed = false;
  }

  ReadOutResult Run() {
    return ReadOutInstrument(p, line, [&](ReadOutResult& r) { FileReadOut(p, line, filing, r); });
  }
};

// How many bytes the instrument sends, from the import on, up to the first
// byte of its answer to the configuration write (the sum after the 64 bytes
// it was sent).
int64_t WriteSumByte() {
  Station s(kMaxEventRecords);
  size_t atImport = 0;
  s.archive.onImport = [&] { atImport = s.port.trace.size(); };
  s.Run();
  int64_t received = 0;
  int sentInARow = 0;
  for (size_t i = atImport; i < s.port.trace.size(); ++i) {
    if (s.port.trace[i].toInstrument) {
      ++sentInARow;
      continue;
    }
    ++received;
    if (sentInARow >= 64) return received;
    sentInARow = 0;
  }
  return -1;
}

// The command bytes the program sent, their arguments left out.
std::vector<uint8_t> Commands(const std::vector<uint8_t>& sent) {
  std::vector<uint8_t> commands;
  for (size_t i = 0; i < sent.size();) {
    const uint8_t c = sent[i];
    commands.push_back(c);
    i += 1 + (c == 'g' ? 1 : c == 's' ? 2 : c == 'u' || c == 'w' ? 64 : 0);
  }
  return commands;
}

TEST(StationReset, AFullMemoryIsResetOnlyAfterItsImport) {
  Station s(kMaxEventRecords);
  bool resetBeforeImport = true;
  s.archive.onImport = [&] {
    resetBeforeImport = sim::LivePointer(s.port.instrument.Memory()) != 0x8000;
  };
  const ReadOutResult r = s.Run();
  ASSERT_EQ(r.outcome, ReadOutOutcome::Saved) << r.why;
  EXPECT_EQ(s.archive.imports, 1);
  EXPECT_FALSE(resetBeforeImport);
  EXPECT_EQ(r.resetText, "resetirano");
  EXPECT_FALSE(r.resetFailed);
  EXPECT_EQ(r.memory, "memorija puna: 4064 od 4064 zapisa");
  const sim::InstrumentState& m = s.port.instrument.Memory();
  EXPECT_EQ(sim::LivePointer(m), 0x0100);
  EXPECT_EQ(sim::Ram24(m, ram::kTotalDose), 0u);
  EXPECT_EQ(m.config[ee::kEventPointer], 1);
  EXPECT_EQ(m.config[ee::kEventPointer + 1], 0);
  EXPECT_EQ(s.port.sent.back(), 'q');
}

TEST(StationReset, NothingIsWrittenWhenTheResetMustNotBeMade) {
  struct Case {
    const char* name;
    int records;
    std::function<void(Station&)> setup;
    std::string resetText;
  } const cases[] = {
      {"below the percentage", 3657, [](Station&) {}, ""},
      {"the import failed", kMaxEventRecords, [](Station& s) { s.archive.accepts = false; }, ""},
      {"no percentage given", kMaxEventRecords, [](Station& s) { s.filing.resetPercent.reset(); },
       ""},
      {"dose counted since the read-out", kMaxEventRecords,
       [](Station& s) {
         s.archive.onImport = [&s] {
           sim::SetRam24(s.port.instrument.Memory(), ram::kTotalDose, 123457);
         };
       },
       "nije resetirano: od ocitanja se doza promijenila"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station s(c.records);
    c.setup(s);
    const sim::InstrumentState before = s.port.instrument.Memory();
    const ReadOutResult r = s.Run();
    EXPECT_EQ(r.resetText, c.resetText);
    for (const uint8_t b : Commands(s.port.sent)) {
      EXPECT_NE(b, 's');  // no RAM write
      EXPECT_NE(b, 'u');  // no configuration write
    }
    const sim::InstrumentState& after = s.port.instrument.Memory();
    EXPECT_EQ(after.config, before.config);
    EXPECT_EQ(after.events, before.events);
    EXPECT_EQ(sim::LivePointer(after), sim::LivePointer(before));
  }
}

TEST(StationReset, AResetWhoseWriteFailsLeavesTheInstrumentAsItWas) {
  const int64_t sumByte = WriteSumByte();
  ASSERT_GT(sumByte, 0);
  Station s(kMaxEventRecords);
  sim::InstrumentState before;
  s.archive.onImport = [&] {
    before = s.port.instrument.Memory();
    sim::FaultOptions f;
    f.corruptBytes = {{sumByte, 0x01}};
    s.port.faults.emplace(f);
  };
  const ReadOutResult r = s.Run();
  EXPECT_TRUE(r.resetFailed);
  EXPECT_EQ(r.resetText, "reset nije uspio: instrument je ostao kako je bio");
  const sim::InstrumentState& after = s.port.instrument.Memory();
  EXPECT_EQ(after.config, before.config);
  EXPECT_EQ(after.events, before.events);
  EXPECT_EQ(after.ram, before.ram);
}

}  // namespace
}  // namespace dz
