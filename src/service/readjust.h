// Sensitivity readjust: factors, thresholds and prescaler from one figure.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ReadjustSensitivity(Program& p);

}  // namespace dz
