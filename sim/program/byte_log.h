// The simulator's byte log: every byte both ways with a time stamp, one line
// each, written at once so a test can read it while the simulator runs.
//
//   <seconds since start> in  6C              a byte from the program
//   <seconds since start> out 6F              a byte to the program
//   <seconds since start> out 6F dropped      sent, lost on the line
//   <seconds since start> out 2B corrupted 6F arrived as 2B, was 6F
//   # <seconds since start> <text>            events (device, hang-up, stall)
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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
  void In(double seconds, uint8_t b);
  void Out(double seconds, uint8_t sent, const char* note = nullptr, int original = -1);
  void Note(double seconds, const std::string& text);

 private:
  FILE* file_ = nullptr;
};

}  // namespace dz::sim
