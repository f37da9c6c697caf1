// The instrument summary block that heads the screen, the report, the data
// file and the hex dump.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void WriteSummary(Program& p);
void ShowInfo(Program& p);

}  // namespace dz
