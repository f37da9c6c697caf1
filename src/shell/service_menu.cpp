#include "shell/service_menu.h"

namespace dz {

void ServiceMenu(Program&) {  }  // TODO: not built yet

void ToggleSafeMode(Program&) {  }  // TODO: not built yet

}  // namespace dz
