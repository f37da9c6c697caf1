// The simulator's byte log: every byte both ways with a time stamp, one line
// each in the format of the program's DOZIMETAR_TRACE (text/line_record.h),
// written at once so a test can read it while the simulator runs.  TX and RX
// name the direction as the program sees it; the port is "SIM".
//
//   2026-12-22 09:05:03.123456 SIM TX 6C              a byte from the program
//   2026-12-22 09:05:03.123456 SIM RX 6F              a byte to the program
//   2026-12-22 09:05:03.123456 SIM RX 6F dropped      sent, lost on the line
//   2026-12-22 09:05:03.123456 SIM RX 2B corrupted 6F arrived as 2B, was 6F
//   2026-12-22 09:05:03.123456 SIM -- hang-up         events (device, hang-up, stall)
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "text/line_record.h"

namespace dz::sim {

class ByteLog {
 public:
  ByteLog() = default;
  ByteLog(const ByteLog&) = delete;
  ByteLog& operator=(const ByteLog&) = delete;
  ~ByteLog();

  // Opens (truncates) the file; without a call the log writes nothing.  On
  // failure returns false with the reason.
  bool Open(const std::string& path, std::string& error);
  // A byte from the program has reached the instrument.
  void In(uint8_t b);
  // A byte to the program: as it went on the line, with a note on its fate
  // ("dropped", "corrupted") and the byte the instrument sent before a
  // corruption (or -1).
  void Out(uint8_t sent, const char* note = nullptr, int original = -1);
  void Note(const std::string& text);

 private:
  void Write(LineRecord::Kind kind, uint8_t b, const std::string& note);
  FILE* file_ = nullptr;
};

}  // namespace dz::sim
