#include "model/history.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/civil_time.h"
#include "model/default_instrument.h"
#include "model/rng.h"

namespace dz::sim {
namespace {

// Something that happens at a moment of the period.
struct Happening {
  int64_t at = 0;       // seconds after the start
  double rate = -1;     // new dose rate, or -1
  uint8_t special = 0;  // a special record of this many seconds, or 0
};

}  // namespace

int64_t GenerateHistory(Instrument& instrument, const HistoryOptions& options) {
  Rng rng(options.seed ^ 0x5EED0F1157011ULL);
  const int records = std::clamp(options.records, 0, kMaxRecords);
  const int64_t interval = std::max(60, options.intervalSeconds);

  // Special records now and then: about one in a hundred.
  const int specials = records >= 4 ? std::max(1, records / 100) : 0;
  const int ordinary = records - specials;
  // The period ends part of an interval after the last ordinary record.
  const int margin = static_cast<int>(std::min<int64_t>(60, interval / 2));
  const int64_t tail = rng.Between(margin, static_cast<int>(interval) - margin);
  const int64_t length = ordinary * interval + tail;

  std::vector<Happening> plan;
  // Exposures: a few hours at a few to a few hundred uSv/h.
  const int exposures = records >= 48 ? rng.Between(2, 5) : records >= 6 ? 1 : 0;
  for (int i = 0; i < exposures; ++i) {
    const int64_t begin =
        rng.Between(60, static_cast<int>(std::max<int64_t>(61, length - 4 * 3600)));
    const int64_t duration = rng.Between(10 * 60, 3 * 3600);
    const double rate = std::exp(std::log(5.0) + rng.Uniform() * std::log(300.0 / 5.0));
    plan.push_back({begin, rate, 0});
    plan.push_back({std::min(begin + duration, length - 1), options.backgroundUsvPerHour, 0});
  }
  // Special records, each inside an interval, never on a record boundary, so
  // the count comes out exact.
  for (int i = 0; i < specials; ++i) {
    const int64_t slot = rng.Between(0, static_cast<int>(std::max(0, ordinary)));
    const int64_t room = slot < ordinary ? interval : tail;
    const int64_t offset = rng.Between(1, static_cast<int>(std::max<int64_t>(1, room - 1)));
    plan.push_back({slot * interval + offset, -1, static_cast<uint8_t>(rng.Between(2, 90))});
  }
  std::stable_sort(plan.begin(), plan.end(),
                   [](const Happening& a, const Happening& b) { return a.at < b.at; });

  const DateTime start = options.start ? *options.start : AddSeconds(options.now, -length);
  const LiveSettings saved = instrument.Live();
  instrument.Live().recordIntervalSeconds = static_cast<int>(interval);
  instrument.Live().specialMeanSeconds = 0;
  instrument.Live().doseRateUsvPerHour = options.backgroundUsvPerHour;
  InstrumentState& s = instrument.Memory();
  s.events.fill(0xFF);
  ResetDose(s, start);

  int64_t clock = 0;
  // Records fall due at interval boundaries; a run of whole seconds that ends
  // exactly on one lets the instrument write it.
  for (const Happening& h : plan) {
    if (h.at > clock) instrument.Advance((h.at - clock) * 1000);
    clock = std::max(clock, h.at);
    if (h.rate >= 0) instrument.Live().doseRateUsvPerHour = h.rate;
    if (h.special) instrument.LogRecord(h.special);
  }
  instrument.Advance((length - clock) * 1000);
  instrument.Live() = saved;
  RefreshDerivedRam(s, instrument.Live());
  instrument.Touch();
  return length;
}

}  // namespace dz::sim
