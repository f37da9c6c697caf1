// Alarm level selection: the stored thresholds and the active one.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void SelectAlarmLevel(Program& p);

}  // namespace dz
