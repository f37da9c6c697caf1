#include "reports/summary.h"

namespace dz {

void WriteSummary(Program&) {  }  // TODO: not built yet

void ShowInfo(Program&) {  }  // TODO: not built yet

}  // namespace dz
