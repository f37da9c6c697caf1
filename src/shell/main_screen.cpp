#include "shell/main_screen.h"

namespace dz {

void ApplySwitches(Program&) {  }  // TODO: not built yet

void MainScreenLoop(Program&) {  }  // TODO: not built yet

int RunProgram(Program&) { return 0; }  // TODO: not built yet

}  // namespace dz
