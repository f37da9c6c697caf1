/*
 * Moves the simulated instrument forward in time by rewriting counters in its RAM.
 * SecondsToNextBoundary tells how long the next step may be, RunCounters takes the step and
 * reports whether a record is due, and AppendRecord then stores the counters as they stand.
 * RunCounters leaves the dose-rate and reported alarm bytes alone; RefreshDerivedRam has to be
 * called to bring them up to date. Nothing is kept outside InstrumentState, so a step starts from
 * whatever was last written there.
 */
#include "model/live_counters.h"

#include <algorithm>
#include <cmath>

namespace dz::sim {
namespace {

constexpr uint32_t kMax24 = 0xFFFFFF;
constexpr int64_t kDay = 86400;
// Total time stops at 65535:59:59, as its hours take two bytes, and time in field at 255:59:59, as
// its hours take one.
constexpr int64_t kMaxTotalTime = int64_t{65535} * 3600 + 3599;
constexpr int64_t kMaxFieldTime = int64_t{255} * 3600 + 3599;

int64_t HmsSeconds(int64_t h, int64_t m, int64_t s) {
  return h * 3600 + m * 60 + s;
}

void AddTo24(InstrumentState& s, uint8_t at, uint32_t add) {
  // Summed in 64 bits so that a large step cannot wrap before the limit applies: 0xFFFFF0 + 0x20
  // ends at 0xFFFFFF.
  const uint64_t v = uint64_t{Ram24(s, at)} + add;
  SetRam24(s, at, static_cast<uint32_t>(std::min<uint64_t>(v, kMax24)));
}

}  // namespace

int64_t ClockSecondsOfDay(const InstrumentState& s) {
  // The dial shows 12 for the first hour of each half day, and 12 % 12 = 0 turns it into hour 0
  // or, in the afternoon, hour 12.
  const int64_t hour = s.ram[ram::kClock] % 12 + (s.clockAfternoon ? 12 : 0);
  return HmsSeconds(hour, s.ram[ram::kClock + 1], s.ram[ram::kClock + 2]);
}

void SetClockSecondsOfDay(InstrumentState& s, int64_t secondsOfDay) {
  // The second modulo brings negative times into the day: -1 becomes 86399.
  const int64_t t = ((secondsOfDay % kDay) + kDay) % kDay;
  const int hour = static_cast<int>(t / 3600);
  s.clockAfternoon = hour >= 12;
  s.ram[ram::kClock] = static_cast<uint8_t>(hour % 12 == 0 ? 12 : hour % 12);
  s.ram[ram::kClock + 1] = static_cast<uint8_t>(t / 60 % 60);
  s.ram[ram::kClock + 2] = static_cast<uint8_t>(t % 60);
}

int64_t TotalTimeSeconds(const InstrumentState& s) {
  return HmsSeconds(Ram16(s, ram::kTotalTimeHours), s.ram[ram::kTotalTimeMinutes],
                    s.ram[ram::kTotalTimeSeconds]);
}

int64_t SecondsToNextBoundary(const InstrumentState& s, const LiveSettings& live) {
  int64_t next = kDay - ClockSecondsOfDay(s) % kDay;
  const int64_t total = TotalTimeSeconds(s);
  // Total time at its maximum no longer moves, so no further ordinary record can come due and only
  // midnight counts.
  if (live.recordIntervalSeconds > 0 && total < kMaxTotalTime) {
    const int64_t interval = live.recordIntervalSeconds;
    // With a total of 3700 and an interval of 3600, 3600 - 100 = 3500 seconds remain.
    next = std::min(next, interval - total % interval);
  }
  return std::max<int64_t>(next, 1);
}

bool RunCounters(InstrumentState& s, const LiveSettings& live, int64_t seconds, uint32_t impulses,
                 bool inField) {
  // Clock: a midnight crossing clears the daily dose after this step's counts.
  const int64_t clockBefore = ClockSecondsOfDay(s);
  // A step ending exactly on midnight counts as crossing: 86390 + 10 reaches 86400.
  const bool crossesMidnight = clockBefore % kDay + seconds >= kDay;
  SetClockSecondsOfDay(s, clockBefore + seconds);

  const int64_t totalBefore = TotalTimeSeconds(s);
  const int64_t total = std::min(totalBefore + seconds, kMaxTotalTime);
  SetRam16(s, ram::kTotalTimeHours, static_cast<uint16_t>(total / 3600));
  s.ram[ram::kTotalTimeMinutes] = static_cast<uint8_t>(total / 60 % 60);
  s.ram[ram::kTotalTimeSeconds] = static_cast<uint8_t>(total % 60);

  if (inField) {
    const int64_t field = std::min(
        HmsSeconds(s.ram[ram::kFieldTime], s.ram[ram::kFieldTime + 1], s.ram[ram::kFieldTime + 2]) +
            seconds,
        kMaxFieldTime);
    s.ram[ram::kFieldTime] = static_cast<uint8_t>(field / 3600);
    s.ram[ram::kFieldTime + 1] = static_cast<uint8_t>(field / 60 % 60);
    s.ram[ram::kFieldTime + 2] = static_cast<uint8_t>(field % 60);
  }

  AddTo24(s, ram::kTotalDose, impulses);
  AddTo24(s, ram::kDailyDose, impulses);
  // Clearing after the addition leaves this step's impulses in the total dose but not in the new
  // day's dose.
  if (crossesMidnight) SetRam24(s, ram::kDailyDose, 0);

  const int64_t interval = live.recordIntervalSeconds;
  // A record is due when the count of whole intervals grows: from 3599 to 3600 seconds the
  // quotient goes from 0 to 1.
  return interval > 0 && total > totalBefore && total / interval > totalBefore / interval;
}

bool AppendRecord(InstrumentState& s, uint8_t kind) {
  const uint16_t p = LivePointer(s);
  // The last slot starts at 0x7FF8. Filling it moves the pointer to 0x8000, which this test then
  // refuses, so older records are not overwritten.
  if (p < kFirstRecordAddress || p > kEventMemoryEnd - kRecordBytes) return false;
  uint8_t* r = &s.events[p - kFirstRecordAddress];
  const uint32_t total = Ram24(s, ram::kTotalDose);
  r[0] = s.ram[ram::kTotalTimeHours];
  r[1] = s.ram[ram::kTotalTimeHours + 1];
  r[2] = s.ram[ram::kTotalTimeMinutes];
  r[3] = s.ram[ram::kTotalTimeSeconds];
  r[4] = static_cast<uint8_t>(total >> 16);
  r[5] = static_cast<uint8_t>(total >> 8);
  r[6] = static_cast<uint8_t>(total);
  r[7] = kind;
  SetEventPointer(s, static_cast<uint16_t>(p + kRecordBytes));
  return true;
}

double ImpulsesPerHour(double usvPerHour) {
  return std::max(0.0, usvPerHour) * kImpulsesPerUsv;
}

void RefreshDerivedRam(InstrumentState& s, const LiveSettings& live) {
  const double perHour = ImpulsesPerHour(live.doseRateUsvPerHour);
  const double c = s.config[ee::kFactorC];
  // Decides both the unit and the scale. With C = 100, 1 uSv/h is 262.14 impulses per hour and
  // shows as 1.0 on newer firmware, and as about 0.1 mR/h below 120.
  const bool newUnit = s.firmware >= 120;
  // The program shows F x N / 64 (uSv/h) or / 1024 (mR/h), N doubled above
  // firmware 125; the instrument picks the smallest power-of-two F that keeps
  // N within 16 bits.
  const double shown = newUnit ? perHour * c / 26214.0 : perHour * c / 262144.0;
  // The rate doubling of firmware from 126 on, kept apart from the program's
  // firmware profile table on purpose (the tests' second opinion).
  const double product = shown * (newUnit ? 64.0 : 1024.0) / (s.firmware > 125 ? 2.0 : 1.0);
  // A product of 100000 does not fit 16 bits, so F becomes 2 and N 50000. Once F has reached 128,
  // N is held at 65535.
  int multiplier = 1;
  while (product / multiplier > 65535.0 && multiplier < 128) multiplier *= 2;
  const double n = std::min(65535.0, std::round(product / multiplier));
  const auto count = static_cast<uint16_t>(n);
  // Low byte first, unlike the big-endian fields that Ram16 reads, so SetRam16 cannot be used
  // here.
  s.ram[ram::kRateLow] = static_cast<uint8_t>(count);
  s.ram[ram::kRateHigh] = static_cast<uint8_t>(count >> 8);
  s.ram[ram::kRateMultiplier] = static_cast<uint8_t>(multiplier);
  for (int i = 0; i < 3; ++i) s.ram[ram::kAlarmThreshold + i] = s.ram[ram::kActiveThreshold + i];
}

}  // namespace dz::sim
