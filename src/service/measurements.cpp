#include "service/measurements.h"

#include "data/firmware.h"
#include "link/commands.h"
#include "reports/dose_units.h"
#include "reports/report_texts.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {
namespace {

std::string DoseLine(std::string_view label, double dose, int decimals, std::string_view unit,
                     int32_t count) {
  return std::string(label) + FormatReal(dose, 9, decimals) + std::string(unit) +
         FormatInt(count, 8) + service_texts::kImpulsesLineEnd;
}

}  // namespace

std::string MeasurementDoseLines(const Program& p, const std::array<uint8_t, 12>& b) {
  const int32_t daily = Field24(b.data(), 0);
  const int32_t total = Field24(b.data(), 3);
  const int32_t alarm = Field24(b.data(), 6);
  // The rate count is the one field stored low byte first; it arrives here
  // high byte first because 0x30 is read before 0x2F.
  int32_t rateCount = b[9] * 256 + b[10];
  rateCount *= ProfileOf(p.link.FirmwareVersion).rateFactor;
  const int32_t multiplier = b[11];
  const int32_t rateProduct = multiplier * rateCount;  // at most 255 * 131070

  std::string out;
  if (ProfileOf(p.link.FirmwareVersion).oldUnit) {
    out += DoseLine(service_texts::kDailyDose, ImpulsesToMr(p, daily), 2, service_texts::kMrColumn,
                    daily);
    out += DoseLine(service_texts::kTotalDose, ImpulsesToMr(p, total), 2, service_texts::kMrColumn,
                    total);
    out += DoseLine(service_texts::kAlarmLevel, ImpulsesToMr(p, alarm), 2, service_texts::kMrColumn,
                    alarm);
    out += DoseLine(service_texts::kDoseRate, rateProduct / 1024.0, 0, service_texts::kMrPerHour,
                    rateCount);
  } else {
    out += DoseLine(service_texts::kDailyDose, ImpulsesToUsv(p, daily), 1,
                    service_texts::kUsvColumn, daily);
    out += DoseLine(service_texts::kTotalDose, ImpulsesToUsv(p, total), 1,
                    service_texts::kUsvColumn, total);
    out += DoseLine(service_texts::kAlarmLevel, ImpulsesToUsv(p, alarm), 0,
                    service_texts::kUsvColumn, alarm);
    out += DoseLine(service_texts::kDoseRate, rateProduct / 64.0, 0, service_texts::kUsvPerHour,
                    rateCount);
  }
  return out;
}

std::string MeasurementTimeLine(std::string_view label, uint16_t hours, uint8_t minutes,
                                uint8_t seconds) {
  return std::string(label) + FormatTime(hours, minutes, seconds) + "\r\n";
}

void ShowMeasurements(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  p.link.AbortFlag = false;  // an abort left by an earlier operation must not hide this view
  // Firmware from 126 on counts the rate at half its value; a version not read
  // since the main screen (0) would show such an instrument's rate halved.
  if (p.link.FirmwareVersion == 0) ReadVersion(p);

  std::array<uint8_t, 12> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = GetRamByte(p, kMeasurementAddresses[i]);
  con.Write(MeasurementDoseLines(p, bytes));

  // Each time line is read just before it is written.
  const uint8_t hour = GetRamByte(p, ram::kClock);
  const uint8_t minute = GetRamByte(p, ram::kClock + 1);
  const uint8_t second = GetRamByte(p, ram::kClock + 2);
  con.Write(MeasurementTimeLine(service_texts::kClockTime, hour, minute, second));

  const uint8_t totalHigh = GetRamByte(p, ram::kTotalTimeHours);
  const uint8_t totalLow = GetRamByte(p, ram::kTotalTimeHours + 1);
  const uint8_t totalMinutes = GetRamByte(p, ram::kTotalTimeMinutes);
  const uint8_t totalSeconds = GetRamByte(p, ram::kTotalTimeSeconds);
  con.Write(MeasurementTimeLine(service_texts::kTotalTime,
                                static_cast<uint16_t>(totalHigh * 256 + totalLow), totalMinutes,
                                totalSeconds));

  const uint8_t fieldHours = GetRamByte(p, ram::kFieldTime);
  const uint8_t fieldMinutes = GetRamByte(p, ram::kFieldTime + 1);
  const uint8_t fieldSeconds = GetRamByte(p, ram::kFieldTime + 2);
  con.Write(
      MeasurementTimeLine(service_texts::kTimeInField, fieldHours, fieldMinutes, fieldSeconds));
  if (p.link.AbortFlag) {
    // The values from the aborted read on are the skipped reads' 0, no measurement.
    con.WriteErrorLine(report_texts::kTransferAborted);
  }
}

}  // namespace dz
