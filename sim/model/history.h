// A generated but realistic past for the simulated instrument: a measuring
// period of background dose with a few exposures and special records, run
// through the instrument's own counters so that records, RAM and pointers agree.
#pragma once
#include <cstdint>
#include <optional>

#include "model/instrument.h"
#include "platform/clock.h"

namespace dz::sim {

struct HistoryOptions {
  int records = 0;                // 0..4064, special records included
  std::optional<DateTime> start;  // start of the period; default: so it ends at `now`
  DateTime now{2011, 8, 7, 0, 9, 9, 5, 3, 0};
  int intervalSeconds = 3600;  // one ordinary record per interval
  double backgroundUsvPerHour = 0.1;
  uint64_t seed = 1;
};

// Resets the instrument at the start of the period and runs it to its end:
// `records` records in memory (the ordinary ones one interval apart, special
// ones in between), counters, clock and both pointers as the instrument left
// them.  The instrument's live settings are restored afterwards.  Returns the
// length of the period in seconds.
int64_t GenerateHistory(Instrument& instrument, const HistoryOptions& options);

}  // namespace dz::sim
