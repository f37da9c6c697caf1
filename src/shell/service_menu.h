// The hidden service menu: one key for every instrument command and tool.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ServiceMenu(Program& p);
// Flips SafeModeAllowed and shows the new value.
void ToggleSafeMode(Program& p);

}  // namespace dz
