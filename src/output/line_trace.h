// DOZIMETAR_TRACE: every byte on the serial line, both ways, time-stamped,
// one line each ("2026-12-22 09:05:03.123456 COM1 TX 61"), and the rule both
// systems keep: the trace never holds the program up, and the first write
// that fails ends it with one line on the console.  The OS parts (the file,
// the local time) are platform/linux/line_trace.h and platform/win32/.
#pragma once
#include <cstdint>
#include <string>

namespace dz {

class Console;

class LineTrace {
 public:
  virtual ~LineTrace() = default;
  LineTrace(const LineTrace&) = delete;
  LineTrace& operator=(const LineTrace&) = delete;

  // False when the file could not be opened; OpenFailure() then says why.
  bool ok() const { return open_; }
  // "DOZIMETAR_TRACE: PATH: reason", for the console at start.
  const std::string& OpenFailure() const { return openFailure_; }
  void Byte(int16_t port, const char* direction, uint8_t b);
  void Event(int16_t port, const std::string& what);

 protected:
  // `console` (may be null) receives the line about a failed write.
  LineTrace(std::string path, Console* console) : path_(std::move(path)), console_(console) {}
  // The implementation tells whether its file opened, and if not why.
  void Opened(bool open, const std::string& reason = {});
  const std::string& path() const { return path_; }

 private:
  // The local time now with its microseconds, as LineStamp writes it.
  virtual std::string Stamp() = 0;
  // Writes one line with its end, whole or not at all; false with the
  // system's reason.  Never waits for a reader.
  virtual bool WriteWhole(const std::string& text, std::string& reason) = 0;
  virtual void CloseFile() = 0;

  // The first failure (disk full, a FIFO whose reader has stopped reading or
  // gone) is said once on the console, and the trace ends there: a trace
  // with holes in it would mislead whoever reads it.
  void WriteLine(const std::string& line);

  std::string path_;
  Console* console_;
  bool open_ = false;
  std::string openFailure_;
};

}  // namespace dz
