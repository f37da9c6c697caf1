#include "reports/dose_report.h"

namespace dz {

EventTime ComputeEventTime(const StartTime&,  const EventRecord&) { return {}; }  // TODO: not built yet

void PrintReport(Program&) {  }  // TODO: not built yet

}  // namespace dz
