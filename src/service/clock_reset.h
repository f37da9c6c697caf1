// Clock set and dose reset.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void SetInstrumentClock(Program& p);
void SetClock(Program& p);
void PrepareDoseReset(Program& p);
void ResetDose(Program& p);

}  // namespace dz
