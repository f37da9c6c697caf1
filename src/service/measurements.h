// The measurement view: live doses, rate and clocks from instrument RAM.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ShowMeasurements(Program& p);

}  // namespace dz
