// Clock set and dose reset: the instrument's clock from the PC clock, and the
// start of a new measuring period (counters cleared, new start time written).
#pragma once
#include <cstdint>
#include <string>

#include "data/memory_map.h"
#include "program.h"

namespace dz {

// RAM counters a new measuring period starts from zero, in the order they are
// cleared: 0x2D-0x2E, daily dose, total dose, time in field, total time, and
// 0x4B-0x4C.  The alarm threshold, rate count, clock and rate multiplier are
// left alone.
inline constexpr uint8_t kClearedOnReset[] = {
    ram::kResetOnlyLow,       ram::kResetOnlyLow + 1, ram::kDailyDose,        ram::kDailyDose + 1,
    ram::kDailyDose + 2,      ram::kTotalDose,        ram::kTotalDose + 1,    ram::kTotalDose + 2,
    ram::kFieldTime,          ram::kFieldTime + 1,    ram::kFieldTime + 2,    ram::kTotalTimeHours,
    ram::kTotalTimeHours + 1, ram::kTotalTimeMinutes, ram::kTotalTimeSeconds, ram::kResetOnlyHigh,
    ram::kResetOnlyHigh + 1};
static_assert(sizeof kClearedOnReset == 17);

// The instrument's 12-hour dial for a 24-hour PC hour: 0 gives 12, 13..23 give 1..11.
int Hour12(int hour);

// Stores ClockNow.hour12 and sends hour12, minute and second to RAM 0x42..0x44.
// The commands go out whether or not the instrument answers.
void SetInstrumentClock(Program& p);
// Sets the instrument clock from the PC time and shows the time used.
void SetClock(Program& p);
// Clears the dose and time counters in RAM, sets the live event pointer to the
// first record slot, and stamps the PC date and time as the new start time in
// EeImage (bytes 93-94 and 96-101).  Nothing is checked or undone.
void PrepareDoseReset(Program& p);
// PrepareDoseReset, clock set and the write of the high half.  On success
// the reset time is shown and true comes back.  When the sums of the write
// differ, or a key ended a wait for the instrument's answer, the error line is
// shown, the RAM stays cleared, EeImage keeps the new start time, and false
// comes back.  Without a configuration image whose read was checked on
// this connection (ImageChecked) nothing is sent at all: the high half of a
// half-read or corrupted image would overwrite the user name, the alarm
// level and the thresholds in the instrument.  The error line says so.
// When the instrument may hold records that were not downloaded whole on
// this connection (LogDownloaded), or downloaded records were not saved with
// H since, the operator is asked first; any answer but D sends nothing more
// and says so.
bool ResetDose(Program& p);

}  // namespace dz
