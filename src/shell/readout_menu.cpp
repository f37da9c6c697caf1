#include "shell/readout_menu.h"

namespace dz {

void ReadOutMenu(Program&) {  }  // TODO: not built yet

}  // namespace dz
