// The palette test screen.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ShowPaletteTest(Program& p);

}  // namespace dz
