// Dose arithmetic with calibration factor C, the alarm level table and the
// calibration source label.
#pragma once
#include <cstdint>
#include <string>

#include "data/memory_map.h"

namespace dz {

constexpr int16_t kAlarmLevels[9] = {0, 1000, 500, 250, 100, 50, 25, 10, 5};  // index 1..8

// Factor C of a configuration image (byte 11).
uint8_t FactorC(const EeImage& image);
// Doses of n impulses with factor C: n x C / 262144 in the older unit,
// n x C / 26214 in uSv.  Exact for every count and C.  (reports/dose_units.h
// has them for the instrument a Program holds.)
double ImpulsesToMr(uint8_t factorC, int32_t n);
double ImpulsesToUsv(uint8_t factorC, int32_t n);
// Impulses of a dose: round(v x 262144 / C) or round(v x 26214 / C), halves
// away from zero, held to the signed 32-bit range; 0 when C is 0.
int32_t MrToImpulses(uint8_t factorC, double v);
int32_t UsvToImpulses(uint8_t factorC, double v);
// The label of calibration source code k (configuration byte 7), at most
// kSourceLabelMax characters.
constexpr size_t kSourceLabelMax = 16;
std::string SourceLabelFor(uint8_t k);

}  // namespace dz
