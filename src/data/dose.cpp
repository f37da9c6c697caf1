#include "data/dose.h"

namespace dz {

double ImpulsesToMr(const Program&,  int32_t) { return 0; }  // TODO: not built yet

double ImpulsesToUsv(const Program&,  int32_t) { return 0; }  // TODO: not built yet

int32_t MrToImpulses(const Program&,  double) { return 0; }  // TODO: not built yet

int32_t UsvToImpulses(const Program&,  double) { return 0; }  // TODO: not built yet

const std::string& SourceLabel(Program& p) { return p.data.SourceLabelText; }  // TODO: not built yet

}  // namespace dz
