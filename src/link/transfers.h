// Block transfers of the configuration memory and its spare area, each guarded
// by a 16-bit byte sum.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ReadEeImage(Program& p);
void ReadEeSpare(Program& p);
void WriteEeLow(Program& p);
void WriteEeHigh(Program& p);
void WriteEeSpare(Program& p);

}  // namespace dz
