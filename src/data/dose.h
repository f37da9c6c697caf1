// Dose arithmetic with calibration factor C, the alarm level table and the
// calibration source label.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

constexpr int16_t kAlarmLevels[9] = {0, 1000, 500, 250, 100, 50, 25, 10, 5};  // index 1..8

double ImpulsesToMr(const Program& p, int32_t n);
double ImpulsesToUsv(const Program& p, int32_t n);
int32_t MrToImpulses(const Program& p, double v);
int32_t UsvToImpulses(const Program& p, double v);
// Firmware below 120 works in the older unit (mR), from 120 on in uSv.
inline bool UsesOldUnit(uint8_t firmware) { return firmware < 120; }
const std::string& SourceLabel(Program& p);

}  // namespace dz
