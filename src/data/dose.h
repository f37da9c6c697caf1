// Dose arithmetic with calibration factor C, the alarm level table and the
// calibration source label.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

constexpr int16_t kAlarmLevels[9] = {0, 1000, 500, 250, 100, 50, 25, 10, 5};  // index 1..8

// Doses of n impulses with factor C (configuration byte 11): n x C / 262144
// in the older unit, n x C / 26214 in uSv.  Exact for every count and C.
double ImpulsesToMr(const Program& p, int32_t n);
double ImpulsesToUsv(const Program& p, int32_t n);
// The same with factor C given, for doses read back from files.
double ImpulsesToMr(uint8_t factorC, int32_t n);
double ImpulsesToUsv(uint8_t factorC, int32_t n);
// Impulses of a dose: round(v x 262144 / C) or round(v x 26214 / C), halves
// away from zero, held to the signed 32-bit range; 0 when C is 0.
int32_t MrToImpulses(const Program& p, double v);
int32_t UsvToImpulses(const Program& p, double v);
// The label of calibration source code k (configuration byte 7), at most
// kSourceLabelMax characters.
constexpr size_t kSourceLabelMax = 16;
std::string SourceLabelFor(uint8_t k);
// Builds the label of configuration byte 7 in SourceLabelText and returns it.
const std::string& SourceLabel(Program& p);

}  // namespace dz
