// DOZIMETAR_TRACE on POSIX: every byte on the serial line, both ways,
// time-stamped, one line each ("2026-12-22 09:05:03.123456 COM1 TX 61").
// The trace never holds the program up: it is opened and written without
// blocking, and a write that fails ends the trace with one line on the console.
#pragma once
#include <cstdint>
#include <string>

namespace dz {

class Console;

class LineTrace {
 public:
  // Opens `path` for appending.  A FIFO that nobody reads is refused at once
  // rather than waited for; ok() is then false and OpenFailure() says why.
  // `console` (may be null) receives the line about a failed write.
  explicit LineTrace(const std::string& path, Console* console = nullptr);
  ~LineTrace();
  LineTrace(const LineTrace&) = delete;
  LineTrace& operator=(const LineTrace&) = delete;

  bool ok() const { return fd_ >= 0; }
  // "DOZIMETAR_TRACE: PATH: reason", for the console at start.
  const std::string& OpenFailure() const { return openFailure_; }
  void Byte(int16_t port, const char* direction, uint8_t b);
  void Event(int16_t port, const std::string& what);

 private:
  // Writes one line.  The first failure (disk full, a FIFO whose reader has
  // stopped reading or gone) is said once on the console, and the trace ends
  // there: a trace with holes in it would mislead whoever reads it.
  void WriteLine(const std::string& line);

  std::string path_;
  Console* console_;
  int fd_ = -1;
  std::string openFailure_;
};

}  // namespace dz
