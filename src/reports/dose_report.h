// The dose report: destination choice, summary and one line per record.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

struct EventTime {
  int day = 0, month = 0, year2 = 0, hour = 0, minute = 0, second = 0;
  bool valid = true;
};
EventTime ComputeEventTime(const StartTime& start, const EventRecord& record);
void PrintReport(Program& p);

}  // namespace dz
