// The measurement view: daily and total dose, alarm threshold and dose rate
// from instrument RAM, then the instrument's clock, total time and time in field.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "program.h"

namespace dz {

// RAM bytes of the dose lines in the order they are read: daily dose, total
// dose, alarm threshold (each high byte first), rate count high and low, rate
// multiplier.
constexpr std::array<uint8_t, 12> kMeasurementAddresses = {
    ram::kDailyDose,          ram::kDailyDose + 1, ram::kDailyDose + 2,  ram::kTotalDose,
    ram::kTotalDose + 1,      ram::kTotalDose + 2, ram::kAlarmThreshold, ram::kAlarmThreshold + 1,
    ram::kAlarmThreshold + 2, ram::kRateHigh,      ram::kRateLow,        ram::kRateMultiplier};

// The four dose lines, each ending CR LF, for the bytes read from those
// addresses, in the unit of FirmwareVersion and with factor C of EeImage.
std::string MeasurementDoseLines(const Program& p, const std::array<uint8_t, 12>& bytes);
// A clock line: label, then hours (all their digits, at least two), minutes
// and seconds as hh:mm:ss; ends CR LF.
std::string MeasurementTimeLine(std::string_view label, uint16_t hours, uint8_t minutes,
                                uint8_t seconds);

// Reads and shows the values, one RAM command a byte, after the firmware
// version when none has been read since the main screen.  A key pressed during
// a read ends it; the rest of the view is still written with the values the
// skipped reads give, "transfer aborted" follows, and the key is left for the
// menu.
void ShowMeasurements(Program& p);

}  // namespace dz
