#include "graphics/graphics_startup.h"

namespace dz {

void InstallGraphicsDriver(Program&) {  }  // TODO: not built yet

void OpenGraphics(Program&) {  }  // TODO: not built yet

}  // namespace dz
