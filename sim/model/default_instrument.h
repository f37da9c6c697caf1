// A newly set-up simulated instrument: calibrated with factor C = 100 for a
// reference sensitivity of 26214 impulses per 100 uSv, alarm thresholds of
// that calibration, records kept, dose just reset.
#pragma once
#include <cstdint>
#include <string>

#include "model/instrument_state.h"
#include "platform/clock.h"

namespace dz::sim {

struct InstrumentSetup {
  uint8_t firmware = 126;
  uint8_t connectReply = 97;
  uint16_t dosimeterNumber = 1234;
  std::string userName = "Horvat Ivan";        // cut or padded with blanks to 16
  uint8_t alarmLevelIndex = 3;                 // configuration byte 95: level 4
  DateTime now{2011, 8, 7, 0, 9, 9, 5, 3, 0};  // the moment of the dose reset
};

// The instrument right after a dose reset at `setup.now`: counters zero, no
// records, clock set, event memory erased.
InstrumentState MakeInstrument(const InstrumentSetup& setup);

// A dose reset as the instrument sees it from the program: start time, both
// event pointers at 0x0100, dose and time counters cleared, clock set.
void ResetDose(InstrumentState& s, const DateTime& at);

// The alarm threshold in impulses of level `level` (1 to 8) for factor C `c`
// in the unit of the firmware (mR below 120, uSv from 120 on).
uint32_t ThresholdImpulses(int level, uint8_t c, uint8_t firmware);

}  // namespace dz::sim
