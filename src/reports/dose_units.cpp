/*
 * Converts between impulses and dose by looking up factor C in the image on each call, so a
 * changed image counts at once.
 */
#include "reports/dose_units.h"

namespace dz {

double ImpulsesToMr(const Program& p, int32_t n) {
  return ImpulsesToMr(FactorC(p.data.Image), n);
}

double ImpulsesToUsv(const Program& p, int32_t n) {
  return ImpulsesToUsv(FactorC(p.data.Image), n);
}

int32_t MrToImpulses(const Program& p, double v) {
  return MrToImpulses(FactorC(p.data.Image), v);
}

int32_t UsvToImpulses(const Program& p, double v) {
  return UsvToImpulses(FactorC(p.data.Image), v);
}

const std::string& SourceLabel(Program& p) {
  // The text lives in Program, and the next call overwrites it.
  p.data.SourceLabelText = SourceLabelFor(p.data.Image[ee::kSource]).substr(0, kSourceLabelMax);
  return p.data.SourceLabelText;
}

}  // namespace dz
