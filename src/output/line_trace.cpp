/*
 * Turns serial bytes and events into text lines and stops at the first failed write. Byte and
 * Event return early unless Opened has set open_, then hand their record to WriteLine. WriteLine
 * clears open_ on failure, so the console hears of it once.
 */
#include "output/line_trace.h"

#include <cstring>

#include "platform/console.h"
#include "text/line_record.h"

namespace dz {

void LineTrace::Opened(bool open, const std::string& reason) {
  open_ = open;
  openFailure_ = open ? std::string() : "DOZIMETAR_TRACE: " + path_ + ": " + reason;
}

void LineTrace::Byte(int16_t port, const char* direction, uint8_t b) {
  if (!open_) return;
  LineRecord r;
  r.stamp = Stamp();
  // Ports count from 0 here, so port 0 is written as COM1.
  r.port = "COM" + std::to_string(port + 1);
  r.kind =
      std::strcmp(direction, "TX") == 0 ? LineRecord::Kind::kSent : LineRecord::Kind::kReceived;
  r.byte = b;
  WriteLine(FormatLineRecord(r));
}

void LineTrace::Event(int16_t port, const std::string& what) {
  if (!open_) return;
  LineRecord r;
  r.stamp = Stamp();
  r.port = "COM" + std::to_string(port + 1);
  r.kind = LineRecord::Kind::kEvent;
  r.note = what;
  WriteLine(FormatLineRecord(r));
}

void LineTrace::WriteLine(const std::string& line) {
  std::string reason;
  if (WriteWhole(line + "\n", reason)) return;
  CloseFile();
  open_ = false;
  if (console_)
    console_->WriteLine("DOZIMETAR_TRACE: " + path_ + ": " + reason + " - the trace ends here");
}

}  // namespace dz
