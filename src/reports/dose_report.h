// The dose report: destination choice, heading, summary and one line per
// event record with its calendar date, impulse total and dose.
#pragma once
#include <cstdint>
#include <string>

#include "input/key_reader.h"
#include "program.h"
#include "reports/event_time.h"

namespace dz {

// One report line of a record, without the line end: date, time, byte 7,
// impulse total and dose in the unit of the firmware.
std::string ReportLine(const Program& p, const EventRecord& record);
// Asks for the destination and writes the report there.  A destination that
// fails is reported on the console and the report stops.  An arrow or
// function key as the destination makes no report.  Returns the last key
// read (the destination or a pause key).
Key PrintReport(Program& p);
// The report to the dated file, as the destination key 5 writes it, with no
// key read; true when it is saved whole (a failure is on the console and an
// older file of the name stays).
bool SaveDatedReport(Program& p);

}  // namespace dz
