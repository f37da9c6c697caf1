#include "graphics/palette_test.h"

namespace dz {

void ShowPaletteTest(Program&) {  }  // TODO: not built yet

}  // namespace dz
