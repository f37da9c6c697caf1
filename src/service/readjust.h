// Sensitivity readjust: from the impulses counted for 100 uSv (10 mR) it sets
// the factors A, B, C and both X factors, the eight alarm thresholds, and the
// prescaler from a typed divider.  Changes EeImage only; key W writes it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "program.h"

namespace dz {

constexpr int32_t kMinSensitivity = 18036;
constexpr int32_t kMaxSensitivity = 36071;  // 2 * 18036 - 1: every factor fits its byte

struct ReadjustFactors {
  uint8_t a;     // byte 9
  uint8_t b;     // byte 10
  uint8_t c;     // byte 11
  uint8_t x;     // byte 12, firmware below 120
  uint8_t xNew;  // byte 60, firmware 120 and above
};

bool SensitivityInRange(int32_t s);
// The factors of a sensitivity in range, each rounded half away from zero.
ReadjustFactors FactorsFor(int32_t s);
// Stores sensitivity s (in range) in bytes 5-6 with its factors, then the
// eight thresholds of the alarm levels computed with the new factor C.
void ApplySensitivity(Program& p, int32_t s);
// The dividers the prescaler prompt offers.
constexpr int32_t kMinPrescalerDivider = 0;
constexpr int32_t kMaxPrescalerDivider = 256;
// Prescaler byte (bytes 4 and 8) for a divider: 0xF8 for 0, else
// (round(log2 P) + 239) mod 256.  nullopt for a divider outside 0 to 256.
std::optional<uint8_t> PrescalerByte(int32_t divider);

// Asks for the sensitivity and the prescaler divider.  A sensitivity out of
// range or no number changes nothing; a divider outside 0 to 256 or missing
// leaves bytes 4 and 8 as they were.  A firmware version not yet read is asked for
// first (the thresholds depend on its unit); when a key ends that wait,
// nothing is asked or changed.  Each refusal is said on the console.
void ReadjustSensitivity(Program& p);

}  // namespace dz
