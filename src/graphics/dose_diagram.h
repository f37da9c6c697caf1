// The dose diagram of the downloaded event log.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ShowDoseDiagram(Program& p);

}  // namespace dz
