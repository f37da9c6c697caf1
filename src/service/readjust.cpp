#include "service/readjust.h"

namespace dz {

void ReadjustSensitivity(Program&) {  }  // TODO: not built yet

}  // namespace dz
