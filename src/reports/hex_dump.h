// The event hex dump file (.HEX): the summary and 992 event slots.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void SaveHexDump(Program& p);

}  // namespace dz
