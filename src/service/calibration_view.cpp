#include "service/calibration_view.h"

namespace dz {

void ShowCalibration(Program&) {  }  // TODO: not built yet

}  // namespace dz
