// The dose report: destination choice, heading, summary and one line per
// event record with its calendar date, impulse total and dose.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// The calendar date and time of a record: start time plus the record's offset.
// `valid` is false when the start month is not 1 to 12; the date is then
// unknown and shown as question marks.
struct EventTime {
  int day = 0, month = 0, year2 = 0, hour = 0, minute = 0, second = 0;
  bool valid = true;
};
EventTime ComputeEventTime(const StartTime& start, const EventRecord& record);
// One report line of a record, without the line end: date, time, byte 7,
// impulse total and dose in the unit of the firmware.
std::string ReportLine(const Program& p, const EventRecord& record);
// Asks for the destination and writes the report there.  A destination that
// fails is reported on the console and the report stops; LastKey holds the
// last key read (the destination or a pause key).
void PrintReport(Program& p);

}  // namespace dz
