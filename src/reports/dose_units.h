// The dose arithmetic of data/dose.h for the instrument a Program holds: its
// configuration image's factor C, and the label of its calibration source.
#pragma once
#include <cstdint>
#include <string>

#include "data/dose.h"
#include "program.h"

namespace dz {

double ImpulsesToMr(const Program& p, int32_t n);
double ImpulsesToUsv(const Program& p, int32_t n);
int32_t MrToImpulses(const Program& p, double v);
int32_t UsvToImpulses(const Program& p, double v);
// Builds the label of configuration byte 7 in SourceLabelText and returns it.
const std::string& SourceLabel(Program& p);

}  // namespace dz
