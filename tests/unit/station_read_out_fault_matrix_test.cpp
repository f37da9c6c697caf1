// The fault matrix of a read-out: one byte the instrument sends is changed or
// lost, at every position of a whole read-out (connect, configuration,
// version, summary, download, disconnect), in three ways: one bit flipped
// (each of the eight in turn), every bit inverted, the byte dropped.  Each run either saves exactly
// the files of the clean read-out, byte for byte, or saves nothing and says why with the exit code
// of a failed read-out; never other data with success. The instrument is left as it was in every
// run.
//
// It runs over the protocol layer against the in-process instrument, where a
// wait for a silent line costs no real time, so every position is tried; the
// end-to-end tests run a few of these faults through dozimetar-sim.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/history.h"
#include "station/read_out.h"
#include "support/unattended_rig.h"

namespace dz {
namespace {

constexpr int kRecords = 50;
const DateTime kNow{2012, 4, 20, 5, 14, 0, 30, 15, 0};

enum class Kind { Flip, Inversion, Drop };

const char* NameOf(Kind k) {
  constexpr const char* kNames[] = {"flip", "inversion", "drop"};
  return kNames[static_cast<int>(k)];
}

struct Fault {
  Kind kind;
  int bit;  // the bit a flip changes
};

// Every fault tried on one byte.
std::vector<Fault> FaultsOfOneByte() {
  std::vector<Fault> faults;
  for (int bit = 0; bit < 8; ++bit) faults.push_back({Kind::Flip, bit});
  faults.push_back({Kind::Inversion, 0});
  faults.push_back({Kind::Drop, 0});
  return faults;
}

// The fault on byte `n`, counted from 1 over everything the instrument sends.
sim::FaultOptions FaultOn(int64_t n, const Fault& fault) {
  sim::FaultOptions f;
  if (fault.kind == Kind::Drop) {
    f.dropBytes = {n};
  } else {
    const uint8_t mask =
        fault.kind == Kind::Inversion ? 0xFF : static_cast<uint8_t>(1u << fault.bit);
    f.corruptBytes = {{n, mask}};
  }
  return f;
}

// One read-out with no operator, on an instrument with a history.
struct FaultyReadOut : test::UnattendedRig {
  ReadOutResult result;

  explicit FaultyReadOut(const sim::FaultOptions& faults) {
    sim::HistoryOptions history;
    history.records = kRecords;
    history.now = kNow;
    sim::GenerateHistory(port.instrument, history);
    clock.now = kNow;
    port.faults.emplace(faults);
    before = port.instrument.State();
    result = ReadOutInstrument(p, line);
  }

  bool InstrumentAsItWas() const {
    const sim::InstrumentState& now = port.instrument.State();
    return now.config == before.config && now.spare == before.spare && now.ram == before.ram &&
           now.events == before.events;
  }

  sim::InstrumentState before;
};

TEST(ReadOutFaultMatrix, EveryByteFlippedInvertedOrLostSavesTheCleanFilesOrNothing) {
  const FaultyReadOut clean(sim::FaultOptions{});
  ASSERT_EQ(clean.result.outcome, ReadOutOutcome::Saved) << clean.result.why;
  ASSERT_EQ(clean.outputs.files.files.size(), 2u);
  ASSERT_EQ(clean.result.records, kRecords);
  const int64_t positions = clean.port.faults->BytesHandled();
  ASSERT_GT(positions, kRecords * kRecordSize);

  // Outcomes by kind, for the figures below.
  std::map<std::string, std::map<std::string, int>> tally;
  int runs = 0;
  for (int64_t n = 1; n <= positions; ++n) {
    for (const Fault& fault : FaultsOfOneByte()) {
      const FaultyReadOut run(FaultOn(n, fault));
      ++runs;
      const ReadOutResult& r = run.result;
      const Kind kind = fault.kind;
      const std::string where = std::string(NameOf(kind)) +
                                (kind == Kind::Flip ? " of bit " + std::to_string(fault.bit) : "") +
                                " of byte " + std::to_string(n);
      EXPECT_TRUE(run.InstrumentAsItWas()) << where;
      if (r.outcome == ReadOutOutcome::Saved) {
        // Success is the clean read-out's data, on the files and the line.
        EXPECT_EQ(run.outputs.files.files, clean.outputs.files.files) << where;
        EXPECT_EQ(ReadOutSummaryLine(r), ReadOutSummaryLine(clean.result)) << where;
        ++tally[NameOf(kind)]["saved, the clean files"];
      } else {
        EXPECT_TRUE(run.outputs.files.files.empty()) << where << ": " << r.why;
        const int code = ExitCodeOf(r.outcome);
        EXPECT_TRUE(code == 3 || code == 4) << where << ": exit " << code;
        EXPECT_FALSE(r.why.empty()) << where;
        const std::string why = r.why.substr(0, r.why.find(" - "));
        ++tally[NameOf(kind)]["exit " + std::to_string(code) + ", " + why];
      }
    }
  }

  std::ostringstream figures;
  figures << runs << " runs over " << positions << " byte positions\n";
  for (const auto& [kind, outcomes] : tally) {
    for (const auto& [outcome, count] : outcomes) {
      figures << "  " << kind << ": " << count << " " << outcome << "\n";
    }
  }
  std::cout << figures.str();
}

}  // namespace
}  // namespace dz
