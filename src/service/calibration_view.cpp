/*
 * Builds the calibration view as one string and writes it to the console in one go.
 * CalibrationText takes its bytes from the image and the choice of units from the firmware
 * version; ShowCalibration only sets the colour and prints. A factor C of 0 is caught before the
 * sensitivity and before each threshold is worked out.
 */
#include "service/calibration_view.h"

#include "data/firmware.h"
#include "reports/dose_units.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr const char* kUndefined = "nedefinirano (factC = 0)";

}  // namespace

std::string PrescalerText(uint8_t b) {
  // Bit 3 overrules the divider: 0x08 and 0x0B both read "off".
  if (b & 0x08) return "off";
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
  line("C60 osjetljivost");
  line("  100uSv (10 mR) = " + FormatInt(Field16(image.data(), ee::kRefSensitivity), 5) +
       " impulsa   Prescaler: " + PrescalerText(image[ee::kRefPrescaler]));
  line("");
  line("Instrument je podesen na " + SourceLabel(p));

  std::string sensitivity = "  100uSv (10 mR) = ";
  if (factorC == 0) {
    sensitivity += std::string(kUndefined) + "   Prescaler: ";
  } else {
    // Sensitivity falls as factor C rises: 80 gives 32768.00 impulses, 160 gives 16384.00.
    sensitivity += FormatReal(2621440.0 / factorC, 2, 2) + " impulsa   Prescaler: ";
  }
  sensitivity += PrescalerText(image[ee::kOption]);
  if (image[ee::kFlags] & 0x20) sensitivity += "       x2 ON";
  line(sensitivity);

  line("  Option: " + Hex2(image[ee::kOption]) + "  factA: " + Hex2(image[ee::kFactorA]) +
       "  factB: " + Hex2(image[ee::kFactorB]) + "  factC: " + Hex2(factorC) +
       "  factX: " + Hex2(oldUnit ? image[ee::kFactorX] : image[ee::kFactorXNew]));
  line("");

  for (int level = 1; level <= 8; ++level) {
    std::string text = "  PRAG" + FormatInt(level) + ": " + FormatInt(kAlarmLevels[level], 4) +
                       (oldUnit ? " mR " : " uSv ");
    if (factorC == 0) {
      text += kUndefined;  // no impulse count follows from a factor of 0
    } else {
      // Worked out from the level table and factor C, not taken from the thresholds stored in the
      // image, so it can differ from the alarm level list.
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
