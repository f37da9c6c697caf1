#include "graphics/dose_diagram.h"

namespace dz {

void ShowDoseDiagram(Program&) {  }  // TODO: not built yet

}  // namespace dz
