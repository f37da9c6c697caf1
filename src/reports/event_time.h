// The calendar date and time of an event record: the instrument's start time
// plus the record's hour, minute and second offsets.  Pure arithmetic, shared
// by the dose report and the data file exporter.
#pragma once

#include "data/memory_map.h"

namespace dz {

// The calendar date and time of a record.  `valid` is false when the start
// month is not 1 to 12; the date is then unknown (the report shows question
// marks) and only the time of day is filled in.  `year` is the full calendar
// year, `year2` its last two digits as the report prints them.
struct EventTime {
  int day = 0, month = 0, year2 = 0, hour = 0, minute = 0, second = 0;
  int year = 0;
  bool valid = true;
};
EventTime ComputeEventTime(const StartTime& start, const EventRecord& record);

}  // namespace dz
