#include "service/measurements.h"

namespace dz {

void ShowMeasurements(Program&) {  }  // TODO: not built yet

}  // namespace dz
