#include "service/alarm_level.h"

namespace dz {

void SelectAlarmLevel(Program&) {  }  // TODO: not built yet

}  // namespace dz
