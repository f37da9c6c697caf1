// The calibration view of the configuration image.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ShowCalibration(Program& p);

}  // namespace dz
