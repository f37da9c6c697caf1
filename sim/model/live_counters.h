// How time passes inside the simulated instrument: the clock dial, the dose
// and time counters in RAM, the dose-rate display and the event log that
// grows as the instrument runs.
#pragma once
#include <cstdint>

#include "model/instrument_state.h"

namespace dz::sim {

// The detector's own sensitivity: 26214 impulses per 100 uSv, whatever
// calibration the configuration memory holds.  With factor C = 100 the
// instrument shows the true dose.
constexpr double kImpulsesPerUsv = 262.14;
// Above this dose rate the instrument counts "time in field".
constexpr double kFieldRateUsvPerHour = 1.0;

// What the instrument is exposed to and how it logs.
struct LiveSettings {
  double doseRateUsvPerHour = 0.1;   // true dose rate at the detector
  int recordIntervalSeconds = 3600;  // an ordinary record every this much total time; 0 = none
  double specialMeanSeconds = 0;     // mean time between special records; 0 = none
};

// The instrument clock as seconds since midnight (dial, AM/PM half, minute,
// second; out-of-range values written by a program are taken as they add up).
int64_t ClockSecondsOfDay(const InstrumentState& s);
void SetClockSecondsOfDay(InstrumentState& s, int64_t secondsOfDay);
// Total time since the last dose reset, RAM 0x3E-0x41, in seconds.
int64_t TotalTimeSeconds(const InstrumentState& s);

// Seconds until the next moment that needs a step of its own: midnight on the
// instrument clock, or the next ordinary record.  At least 1.
int64_t SecondsToNextBoundary(const InstrumentState& s, const LiveSettings& live);

// Runs the counters `seconds` forward with `impulses` counted meanwhile: clock,
// total time, time in field (when `inField`), total and daily dose (24-bit,
// they stop at their maximum).  Crossing midnight clears the daily dose; the
// step must not run past a boundary of SecondsToNextBoundary.  Reports whether
// an ordinary record is due at the end of the step.
bool RunCounters(InstrumentState& s, const LiveSettings& live, int64_t seconds, uint32_t impulses,
                 bool inField);

// Writes a record of the present moment (total time, total dose, `kind`; 0 for
// an ordinary record, else a number of seconds) at the live pointer and moves
// the pointer and its copy in configuration bytes 93-94 on.  A full memory or a
// pointer outside the event memory leaves everything unchanged and gives false.
bool AppendRecord(InstrumentState& s, uint8_t kind);

// Impulses per hour at the detector for a true dose rate.
double ImpulsesPerHour(double usvPerHour);

// The values the instrument derives from others: the dose-rate count (RAM
// 0x2F low, 0x30 high) and its multiplier (0x49), shown with the instrument's
// calibration (factor C), and the reported alarm threshold 0x35-0x37, a copy
// of the active threshold 0x15-0x17.
void RefreshDerivedRam(InstrumentState& s, const LiveSettings& live);

}  // namespace dz::sim
