/*
 * Turns the parsed options into a running instrument along one of two paths. When stat finds the
 * state path, the saved state is loaded and moved forward by the time since it was saved.
 * Otherwise a setup is filled from the options and the PC clock, and a history is generated on top
 * if a record count was given. Both paths use the same live settings and seed.
 */
#include "sim_setup.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "model/default_instrument.h"
#include "model/history.h"
#include "model/state_file.h"

namespace dz::sim {
namespace {

// A state file older than this catches up only this far: the counters would
// have stopped at their limits long before.
constexpr int64_t kMaxCatchUpSeconds = int64_t{400} * 86400;

LiveSettings LiveFrom(const SimOptions& o) {
  LiveSettings live;
  live.doseRateUsvPerHour = o.rateUsvPerHour;
  live.recordIntervalSeconds = o.recordIntervalSeconds;
  // Hours become seconds: the default 48 gives 172800.
  live.specialMeanSeconds = o.specialEveryHours * 3600.0;
  return live;
}

}  // namespace

DateTime LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.weekday = tm.tm_wday;
  d.hour = tm.tm_hour;
  // Hours 0 and 12 both show as 12; 13 shows as 1.
  d.hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

bool BringUpInstrument(const SimOptions& options, std::optional<Instrument>& out,
                       std::string& notes, std::string& error) {
  const LiveSettings live = LiveFrom(options);
  struct stat st {};
  if (!options.statePath.empty() && ::stat(options.statePath.c_str(), &st) == 0) {
    InstrumentState state;
    std::optional<int64_t> savedAt;
    if (!LoadStateFile(options.statePath, state, savedAt, error)) return false;
    if (HasCreationOptions(options)) {
      notes += "the state file " + options.statePath +
               " holds the instrument; --firmware, --connect-reply, --records, --start, "
               "--dosimeter and --user are ignored\n";
    }
    out.emplace(state, live, options.seed);
    if (savedAt) {
      // A PC clock set back since the save would give a negative time, so it counts as 0.
      const int64_t away =
          std::clamp<int64_t>(std::time(nullptr) - *savedAt, 0, kMaxCatchUpSeconds);
      out->Advance(away * 1000);
    }
    return true;
  }

  InstrumentSetup setup;
  setup.now = LocalNow();
  if (options.firmware) setup.firmware = static_cast<uint8_t>(*options.firmware);
  if (options.connectReply) setup.connectReply = static_cast<uint8_t>(*options.connectReply);
  if (options.dosimeter) setup.dosimeterNumber = static_cast<uint16_t>(*options.dosimeter);
  if (options.user) setup.userName = *options.user;
  // With a history, the start time belongs to the history and the clock stays at the PC's time.
  if (options.start && !options.records) setup.now = *options.start;
  out.emplace(MakeInstrument(setup), live, options.seed);
  if (options.records) {
    HistoryOptions h;
    h.records = *options.records;
    h.start = options.start;
    h.now = setup.now;
    // An interval of 0 or less would give the history no spacing, so it gets 3600.
    h.intervalSeconds = options.recordIntervalSeconds > 0 ? options.recordIntervalSeconds : 3600;
    h.backgroundUsvPerHour = options.rateUsvPerHour;
    h.seed = options.seed;
    GenerateHistory(*out, h);
  }
  return true;
}

}  // namespace dz::sim
