#include "service/clock_reset.h"

#include "link/commands.h"
#include "link/port_access.h"
#include "link/transfers.h"
#include "service/link_lines.h"
#include "service/reset_guard.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {

int Hour12(int hour) {
  int h = hour > 12 ? hour - 12 : hour;
  return h == 0 ? 12 : h;
}

void SetInstrumentClock(Program& p) {
  p.ClockNow.hour12 = Hour12(p.ClockNow.hour);
  SetRamByte(p, static_cast<uint8_t>(p.ClockNow.hour12), ram::kClock);
  SetRamByte(p, static_cast<uint8_t>(p.ClockNow.minute), ram::kClock + 1);
  SetRamByte(p, static_cast<uint8_t>(p.ClockNow.second), ram::kClock + 2);
}

void SetClock(Program& p) {
  // The date is taken with the time: the summary shows ClockNow as the time of
  // the read-out, and a date from before midnight with a time after it would
  // name the wrong day.
  p.ClockNow = p.svc.clock.Now();
  SetInstrumentClock(p);
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  p.console().WriteLine(service_texts::kTimeIs +
                        FormatTime(p.ClockNow.hour, p.ClockNow.minute, p.ClockNow.second));
}

void PrepareDoseReset(Program& p) {
  for (uint8_t address : kClearedOnReset) ClearRamByte(p, address);
  SetRamByte(p, 1, ram::kEventPointer);  // live pointer 0x0100: no records
  ClearRamByte(p, ram::kEventPointer + 1);

  // One reading gives date and time of the same moment.
  const int hour12 = p.ClockNow.hour12;
  p.ClockNow = p.svc.clock.Now();
  p.ClockNow.hour12 = hour12;

  EeImage& image = p.data.Image;
  image[ee::kStartTime + 0] = static_cast<uint8_t>(p.ClockNow.year - 1900);  // 1900..2155
  image[ee::kStartTime + 1] = static_cast<uint8_t>(p.ClockNow.month);
  image[ee::kStartTime + 2] = static_cast<uint8_t>(p.ClockNow.day);
  image[ee::kStartTime + 3] = static_cast<uint8_t>(p.ClockNow.hour);
  image[ee::kStartTime + 4] = static_cast<uint8_t>(p.ClockNow.minute);
  image[ee::kStartTime + 5] = static_cast<uint8_t>(p.ClockNow.second);
  image[ee::kEventPointer] = 1;
  image[ee::kEventPointer + 1] = 0;
}

bool ResetDose(Program& p) {
  Console& con = p.console();
  if (!p.data.ImageChecked) {
    con.WriteErrorLine(service_texts::kConfigurationNotRead);
    return false;
  }
  if (!MayResetRecords(p)) return false;
  PrepareDoseReset(p);
  SetInstrumentClock(p);  // the instrument clock shows the moment of the new start time
  p.svc.clock.Pause(3);
  // A wait that a key ended during the write means a reply byte never came,
  // so the sums prove nothing; the flag is kept for the operations after us.
  const AbortScope scope(p);
  const bool written = WriteEeHighUnreported(p);
  const bool writeAborted = scope.Aborted();
  if (written && !writeAborted) {
    con.WriteLine();
    const DateTime& t = p.ClockNow;
    con.WriteLine(service_texts::kResetAt + FormatDate(t.day, t.month, t.year) + " " +
                  FormatTime(t.hour, t.minute, t.second));
    return true;
  }
  con.WriteErrorLine(service_texts::kTransferErrorBells);
  return false;
}

}  // namespace dz
