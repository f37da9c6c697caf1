/*
 * Shows the eight alarm thresholds held in EeImage and makes the chosen one active. AlarmLevelLine
 * formats a row from the image, and SelectAlarmLevel prints the rows, reads one key and, for a
 * digit 1 to 8, copies that row's stored bytes to the instrument's RAM. The image must therefore
 * hold the instrument's data before a level is chosen.
 */
#include "service/alarm_level.h"

#include "data/firmware.h"
#include "input/key_reader.h"
#include "link/commands.h"
#include "reports/dose_units.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {

std::string AlarmLevelLine(const Program& p, int k) {
  const EeImage& image = p.data.Image;
  // Levels count from 0 in k and in the stored byte, but from 1 in ThresholdOf and on screen: key
  // '3' gives n = 2, stores 2 and uses ThresholdOf(3).
  const int at = ee::ThresholdOf(k + 1);
  const int32_t threshold = Field24(image.data(), at);
  std::string line = image[ee::kAlarmLevel] == k ? "=>" : "  ";
  line += service_texts::kLevel + FormatInt(k + 1) + ": " + Hex2(image[at]) + Hex2(image[at + 1]) +
          Hex2(image[at + 2]) + FormatInt(threshold, 10) + service_texts::kImpulsesThen;
  if (ProfileOf(p.link.FirmwareVersion).oldUnit) {
    line += FormatReal(ImpulsesToMr(p, threshold), 10, 2) + service_texts::kMr;
  } else {
    line += FormatReal(ImpulsesToUsv(p, threshold), 10, 0) + service_texts::kUsv;
  }
  return line + "\r\n";
}

Key SelectAlarmLevel(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  for (int k = 0; k < 8; ++k) con.Write(AlarmLevelLine(p, k));

  con.WriteLine();
  con.Write(service_texts::kChooseLevel);
  const Key key = ReadKey(p);
  EchoKey(p, key);

  const int n = key.code - '1';
  // An extended key is refused whatever its code, even one between '1' and '8'.
  if (key.extended || n < 0 || n > 7) return key;
  EeImage& image = p.data.Image;
  const int at = ee::ThresholdOf(n + 1);
  image[ee::kAlarmLevel] = static_cast<uint8_t>(n);
  // Each command carries one byte, so the new threshold is complete only after the third.
  SetRamByte(p, image[at], ram::kActiveThreshold);
  SetRamByte(p, image[at + 1], ram::kActiveThreshold + 1);
  SetRamByte(p, image[at + 2], ram::kActiveThreshold + 2);
  return key;
}

}  // namespace dz
