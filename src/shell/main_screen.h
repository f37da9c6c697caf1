// Program start and the main screen: switches, the title block, and the loop
// that dispatches SPACE, Ctrl-K W, TAB and ESC.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// Applies the command line switches (/2, /640, /800, /1280, /?).
void ApplySwitches(Program& p);
// The main screen loop; returns when ESC is pressed there.
void MainScreenLoop(Program& p);
// Start-up, main loop and end: returns the exit code.
int RunProgram(Program& p);

}  // namespace dz
