/*
 * Builds the complete memory image of a simulated instrument and performs its dose reset.
 * MakeInstrument fills the configuration from top to bottom, derives the alarm thresholds from the
 * factor C just stored, copies the calibration half to the spare area and ends with ResetDose. The
 * order matters, as later steps read bytes that earlier ones wrote.
 */
#include "model/default_instrument.h"

#include <cmath>

#include "model/live_counters.h"

namespace dz::sim {
namespace {

constexpr int kAlarmLevels[8] = {1000, 500, 250, 100, 50, 25, 10, 5};
constexpr uint16_t kReferenceSensitivity = 26214;  // impulses per 100 uSv
constexpr uint8_t kPrescalerOff = 0xF8;

// The cast keeps only the low eight bits, so callers must pass values that round to 0 to 255.
uint8_t RoundByte(double v) {
  return static_cast<uint8_t>(std::lround(v));
}

}  // namespace

// A level outside 1 to 8 or a zero factor gives 0, which also avoids a division by zero. Level 4
// with factor 100 gives 100 * 26214 / 100 = 26214 impulses from firmware 120 on, and 262144 below
// it.
uint32_t ThresholdImpulses(int level, uint8_t c, uint8_t firmware) {
  if (level < 1 || level > 8 || c == 0) return 0;
  const double scale = firmware < 120 ? 262144.0 : 26214.0;
  return static_cast<uint32_t>(std::lround(kAlarmLevels[level - 1] * scale / c));
}

// The event memory itself is not erased here; a caller that wants it blank fills it separately, as
// MakeInstrument does.
void ResetDose(InstrumentState& s, const DateTime& at) {
  for (uint8_t a : {0x2D, 0x2E, 0x4B, 0x4C}) s.ram[a] = 0;
  SetRam24(s, ram::kDailyDose, 0);
  SetRam24(s, ram::kTotalDose, 0);
  for (int i = 0; i < 3; ++i) s.ram[ram::kFieldTime + i] = 0;
  SetRam16(s, ram::kTotalTimeHours, 0);
  s.ram[ram::kTotalTimeMinutes] = 0;
  s.ram[ram::kTotalTimeSeconds] = 0;
  SetEventPointer(s, kFirstRecordAddress);
  // The year is stored as one byte counted from 1900, so 2011 becomes 111.
  const uint8_t start[6] = {static_cast<uint8_t>(at.year - 1900), static_cast<uint8_t>(at.month),
                            static_cast<uint8_t>(at.day),         static_cast<uint8_t>(at.hour),
                            static_cast<uint8_t>(at.minute),      static_cast<uint8_t>(at.second)};
  for (int i = 0; i < 6; ++i) s.config[ee::kStartTime + i] = start[i];
  SetClockSecondsOfDay(s, int64_t{at.hour} * 3600 + at.minute * 60 + at.second);
}

InstrumentState MakeInstrument(const InstrumentSetup& setup) {
  InstrumentState s;
  s.firmware = setup.firmware;
  s.connectReply = setup.connectReply;
  auto& c = s.config;

  // Calibration half.
  c[ee::kRefPrescaler] = kPrescalerOff;
  c[ee::kRefSensitivity] = static_cast<uint8_t>(kReferenceSensitivity >> 8);
  c[ee::kRefSensitivity + 1] = static_cast<uint8_t>(kReferenceSensitivity);
  c[ee::kAdjPrescaler] = kPrescalerOff;
  c[ee::kAdjSensitivity] = static_cast<uint8_t>(kReferenceSensitivity >> 8);
  c[ee::kAdjSensitivity + 1] = static_cast<uint8_t>(kReferenceSensitivity);
  c[ee::kSource] = 1;  // Cs137
  c[ee::kOption] = kPrescalerOff;
  const double sens = kReferenceSensitivity;
  // With the reference sensitivity of 26214 these come to 156, 125, 100, 175 and 109, all within a
  // byte.
  c[ee::kFactorA] = RoundByte(4096000 / sens);
  c[ee::kFactorB] = RoundByte(3276800 / sens);
  c[ee::kFactorC] = RoundByte(2621440 / sens);
  c[ee::kFactorX] = RoundByte(4584960 / sens);
  c[ee::kFactorXNew] = RoundByte(2865600 / sens);
  for (int level = 1; level <= 8; ++level) {
    const uint32_t t = ThresholdImpulses(level, c[ee::kFactorC], s.firmware);
    // Three bytes per level, high byte first, because level 1 already needs 262140. Level 1 sits
    // at 16 to 18 and level 8 at 37 to 39; factor C must be stored before this loop.
    c[13 + 3 * level] = static_cast<uint8_t>(t >> 16);
    c[14 + 3 * level] = static_cast<uint8_t>(t >> 8);
    c[15 + 3 * level] = static_cast<uint8_t>(t);
  }
  c[ee::kFillCode] = 0x20;
  c[ee::kFlags] = 0x80;  // records kept
  c[ee::kDosimeterNumber] = static_cast<uint8_t>(setup.dosimeterNumber >> 8);
  c[ee::kDosimeterNumber + 1] = static_cast<uint8_t>(setup.dosimeterNumber);

  // User half.
  for (int i = 0; i < ee::kUserNameLength; ++i) {
    c[ee::kUserName + i] =
        i < static_cast<int>(setup.userName.size()) ? static_cast<uint8_t>(setup.userName[i]) : ' ';
  }
  c[ee::kAlarmLevel] = setup.alarmLevelIndex;

  // The spare area holds the factory copy of the calibration half; the rest
  // of it is erased.
  for (int i = 0; i < 64; ++i) s.spare[i] = c[i];
  for (int i = 64; i < kConfigSize; ++i) s.spare[i] = 0xFF;

  // Active alarm threshold of the selected level.
  const int level = (setup.alarmLevelIndex & 7) + 1;
  for (int i = 0; i < 3; ++i) s.ram[ram::kActiveThreshold + i] = c[13 + 3 * level + i];

  s.events.fill(0xFF);
  ResetDose(s, setup.now);
  return s;
}

}  // namespace dz::sim
