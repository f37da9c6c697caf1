// Download of the instrument's event log into EventLog.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void LoadEvents(Program& p);

}  // namespace dz
