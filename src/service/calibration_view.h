// The calibration view of EeImage: reference and present sensitivity with
// their prescalers, calibration source, option and factor bytes, and the eight
// alarm thresholds the levels give with the present factor C.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// "off" when bit 3 of a prescaler byte is set, else "/" and the divider.
std::string PrescalerText(uint8_t b);
// The view's lines, each ending CR LF.  Factor C = 0 (an image never read)
// shows the sensitivity and the thresholds as undefined in words.
std::string CalibrationText(Program& p);
// Writes the view in colour 7.  Reads EeImage only; sends nothing.
void ShowCalibration(Program& p);

}  // namespace dz
