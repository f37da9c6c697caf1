// One line of a byte trace: the format of the program's DOZIMETAR_TRACE, of
// dozimetar-sim's --log, and of the tests' transcripts and session files.
//
//   2026-12-22 09:05:03.123456 COM1 TX 61             a byte the program sent
//   2026-12-22 09:05:03.123456 COM1 RX 6F             a byte the program received
//   2026-12-22 09:05:03.123456 SIM RX 6F dropped      sent by the instrument, lost on the line
//   2026-12-22 09:05:03.123456 SIM RX 2B corrupted 6F arrived as 2B, was sent as 6F
//   2026-12-22 09:05:03.123456 COM1 -- open /dev/ttyUSB0   an event
//
// TX and RX are named as the program sees the line, whoever writes it; the
// time is local, to the microsecond.  Text only, no files and no clock: the
// simulator, which shares no protocol code with the program on purpose (it is
// the tests' second opinion), writes its log with these two functions too.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dz {

struct LineRecord {
  enum class Kind { kSent, kReceived, kEvent };
  std::string stamp;  // "2026-12-22 09:05:03.123456"
  std::string port;   // "COM1", "COM2", "SIM"
  Kind kind = Kind::kEvent;
  uint8_t byte = 0;  // of kSent and kReceived
  std::string note;  // after the byte ("dropped", "corrupted 6F"), or the event's text
};

// "YYYY-MM-DD HH:MM:SS.uuuuuu" of a local time and its microseconds.
std::string LineStamp(const std::tm& local, long microseconds);
// The record as one line, without a line end.
std::string FormatLineRecord(const LineRecord& record);
// Reads one line (a line end is ignored).  Returns false, leaving `out` as it
// was, for a line that is not a record.
bool ParseLineRecord(std::string_view line, LineRecord& out);

}  // namespace dz
