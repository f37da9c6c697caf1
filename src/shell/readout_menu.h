// The read-out menu: connect, read the configuration, show the summary, then
// the operator's read-out keys until Q closes the connection.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void ReadOutMenu(Program& p);

}  // namespace dz
