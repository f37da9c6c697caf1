#include "service/readjust.h"

#include <cmath>

#include "data/firmware.h"
#include "input/line_input.h"
#include "link/commands.h"
#include "link/port_access.h"
#include "reports/dose_units.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {
namespace {

uint8_t RoundedFactor(double numerator, int32_t s) {
  return static_cast<uint8_t>(std::lround(numerator / s));  // lround: halves away from zero
}

}  // namespace

bool SensitivityInRange(int32_t s) {
  return s >= kMinSensitivity && s <= kMaxSensitivity;
}

ReadjustFactors FactorsFor(int32_t s) {
  return {RoundedFactor(4096000.0, s), RoundedFactor(3276800.0, s), RoundedFactor(2621440.0, s),
          RoundedFactor(4584960.0, s), RoundedFactor(2865600.0, s)};
}

void ApplySensitivity(Program& p, int32_t s) {
  EeImage& image = p.data.Image;
  image[ee::kAdjSensitivity] = static_cast<uint8_t>((s / 256) % 256);
  image[ee::kAdjSensitivity + 1] = static_cast<uint8_t>(s % 256);
  const ReadjustFactors f = FactorsFor(s);
  image[ee::kFactorA] = f.a;
  image[ee::kFactorB] = f.b;
  image[ee::kFactorC] = f.c;
  image[ee::kFactorX] = f.x;
  image[ee::kFactorXNew] = f.xNew;  // both X bytes, whatever the firmware

  // With C from 73 to 145 every threshold fits 24 bits.
  const bool oldUnit = ProfileOf(p.link.FirmwareVersion).oldUnit;
  for (int level = 1; level <= 8; ++level) {
    const int32_t t =
        oldUnit ? MrToImpulses(p, kAlarmLevels[level]) : UsvToImpulses(p, kAlarmLevels[level]);
    const int at = ee::ThresholdOf(level);
    image[at] = static_cast<uint8_t>((t / 65536) % 256);
    image[at + 1] = static_cast<uint8_t>((t / 256) % 256);
    image[at + 2] = static_cast<uint8_t>(t % 256);
  }
}

std::optional<uint8_t> PrescalerByte(int32_t divider) {
  // Beyond the range the prompt names, the rule gives bytes the operator did
  // not ask for: 363 to 724 switch the prescaler off, 725 on again (0xF9),
  // and 131072 gives 0x00, which clears the option bits of byte 8 as well.
  if (divider < kMinPrescalerDivider || divider > kMaxPrescalerDivider) return std::nullopt;
  if (divider == 0) return 0xF8;
  const long power = std::lround(std::log(static_cast<double>(divider)) / std::log(2.0));
  return static_cast<uint8_t>((power + 239) % 256);
}

namespace {

// The thresholds are in the unit of the firmware.  A version not read since
// the main screen (0) would give any instrument the thresholds of the older
// unit, ten times too high for a newer one, so it is asked for first, as the
// high-half write does.  False when a key ended the wait for it.
bool KnowFirmware(Program& p) {
  if (p.link.FirmwareVersion != 0) return true;
  const AbortScope scope(p);
  ReadVersion(p);
  if (scope.Aborted()) {
    p.link.FirmwareVersion = 0;
    return false;
  }
  p.console().WriteLine(service_texts::kFirmwareVersion + FormatInt(p.link.FirmwareVersion));
  return true;
}

}  // namespace

void ReadjustSensitivity(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  if (!KnowFirmware(p)) {
    con.WriteLine(service_texts::kVersionNotRead);
    return;
  }
  con.Write(service_texts::kSensitivityPrompt);
  const std::optional<int32_t> s = ReadLineNumber(p);
  if (s && SensitivityInRange(*s)) {
    ApplySensitivity(p, *s);
  } else {
    // The operator must not take the old calibration for the new one.
    con.WriteLine(service_texts::kSensitivityKept);
  }

  con.WriteLine();
  con.Write(service_texts::kPrescalerPrompt);
  const std::optional<int32_t> divider = ReadLineNumber(p);
  const std::optional<uint8_t> prescaler = divider ? PrescalerByte(*divider) : std::nullopt;
  if (prescaler) {
    p.data.Image[ee::kAdjPrescaler] = *prescaler;
    p.data.Image[ee::kOption] = *prescaler;  // the whole option byte is replaced
  } else {
    con.WriteLine(service_texts::kPrescalerKept);
  }
}

}  // namespace dz
