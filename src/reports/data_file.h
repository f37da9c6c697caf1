// The fixed-column data file (.KEX).
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void SaveDataFile(Program& p);

}  // namespace dz
