/*
 * Formats the calibration bytes of EeImage into one string, which ShowCalibration writes in a
 * single call. The firmware version chooses the dose unit and which factor X byte is shown. Factor
 * C is the divisor behind the present sensitivity, so a 0 there is caught before each calculation
 * and shown as a word instead.
 */
#include "service/calibration_view.h"

#include "data/firmware.h"
#include "reports/dose_units.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {

std::string PrescalerText(uint8_t b) {
  // Bit 3 is tested first and overrides the other bits: 0x0B gives the "off" text without asking
  // for a divider.
  if (b & 0x08) return service_texts::kPrescalerOff;
  // append: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + temporary.
  return std::string("/").append(FormatInt(PrescalerDivider(b)));
}

std::string CalibrationText(Program& p) {
  const EeImage& image = p.data.Image;
  const uint8_t factorC = image[ee::kFactorC];
  const bool oldUnit = ProfileOf(p.link.FirmwareVersion).oldUnit;
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };

  line("");
  line(service_texts::kC60Sensitivity);
  line(service_texts::kHundredMicroSievert +
       FormatInt(Field16(image.data(), ee::kRefSensitivity), 5) +
       service_texts::kImpulsesPrescaler + PrescalerText(image[ee::kRefPrescaler]));
  line("");
  line(service_texts::kSetTo + SourceLabel(p));

  std::string sensitivity = service_texts::kHundredMicroSievert;
  if (factorC == 0) {
    sensitivity += std::string(service_texts::kUndefined) + service_texts::kPrescaler;
  } else {
    // The sensitivity falls as factor C rises: 64 gives 40960.00 and 128 gives 20480.00.
    sensitivity += FormatReal(2621440.0 / factorC, 2, 2) + service_texts::kImpulsesPrescaler;
  }
  sensitivity += PrescalerText(image[ee::kOption]);
  // The flag only adds a remark; the number before it is not changed.
  if (image[ee::kFlags] & 0x20) sensitivity += service_texts::kDoubled;
  line(sensitivity);

  line(service_texts::kOption + Hex2(image[ee::kOption]) + service_texts::kFactorA +
       Hex2(image[ee::kFactorA]) + service_texts::kFactorB + Hex2(image[ee::kFactorB]) +
       service_texts::kFactorC + Hex2(factorC) + service_texts::kFactorX +
       Hex2(oldUnit ? image[ee::kFactorX] : image[ee::kFactorXNew]));
  line("");

  for (int level = 1; level <= 8; ++level) {
    std::string text = service_texts::kLevelRow + FormatInt(level) + ": " +
                       FormatInt(kAlarmLevels[level], 4) +
                       (oldUnit ? service_texts::kMrRow : service_texts::kUsvRow);
    if (factorC == 0) {
      text += service_texts::kUndefined;  // no impulse count follows from a factor of 0
    } else {
      // The same kAlarmLevels number is taken as mR or as uSv, depending on the firmware. The
      // count is calculated here, while AlarmLevelLine shows the bytes stored in the image, so the
      // two lists can differ.
      const int32_t threshold =
          oldUnit ? MrToImpulses(p, kAlarmLevels[level]) : UsvToImpulses(p, kAlarmLevels[level]);
      text += FormatInt(threshold, 9) + "   " + Hex6(threshold);
    }
    line(text);
  }
  return out;
}

void ShowCalibration(Program& p) {
  p.console().SetTextAttribute(kTextNormal);
  p.console().Write(CalibrationText(p));
}

}  // namespace dz
