#include "service/clock_reset.h"

namespace dz {

void SetInstrumentClock(Program&) {  }  // TODO: not built yet

void SetClock(Program&) {  }  // TODO: not built yet

void PrepareDoseReset(Program&) {  }  // TODO: not built yet

void ResetDose(Program&) {  }  // TODO: not built yet

}  // namespace dz
