// Graphics start-up: the driver installed once, graphics opened per screen.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void InstallGraphicsDriver(Program& p);
void OpenGraphics(Program& p);

}  // namespace dz
