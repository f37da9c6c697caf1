// Alarm level selection: lists the eight thresholds stored in EeImage, marks
// the selected level, and makes a chosen level the instrument's active alarm
// threshold (RAM 0x15-0x17 at once, byte 95 of EeImage for the next write).
#pragma once
#include <cstdint>
#include <string>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// The list line of level k + 1 (k = 0..7), ending CR LF: the "=>" mark, the
// stored bytes in hexadecimal, the impulses and the dose in the firmware's unit.
std::string AlarmLevelLine(const Program& p, int k);
// Lists the levels and reads one key, which it returns.  Keys 1 to 8 select;
// any other key (ESC and every arrow or function key included) changes
// nothing.  The RAM commands go out whether or not the instrument answers.
Key SelectAlarmLevel(Program& p);

}  // namespace dz
