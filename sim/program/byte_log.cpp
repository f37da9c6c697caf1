/*
 * Turns each byte or event into one line of text stamped with local wall-clock time. In, Out and
 * Note all go through Write, which does nothing until Open has set the file.
 */
#include "byte_log.h"

#include <time.h>

#include <cerrno>
#include <cstring>

namespace dz::sim {

ByteLog::~ByteLog() {
  if (file_) std::fclose(file_);
}

bool ByteLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "we");  // not inherited by a program we run
  if (!file_) {
    error = "cannot write the log " + path + ": " + std::strerror(errno);
    return false;
  }
  // Line buffering passes each record on at its newline, so no flush is needed after the fprintf
  // in Write.
  std::setvbuf(file_, nullptr, _IOLBF, 0);
  return true;
}

void ByteLog::Write(LineRecord::Kind kind, uint8_t b, const std::string& note) {
  if (!file_) return;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // The stamp takes microseconds: 123456789 ns becomes 123456.
  const LineRecord r{LineStamp(local, ts.tv_nsec / 1000), "SIM", kind, b, note};
  std::fprintf(file_, "%s\n", FormatLineRecord(r).c_str());
}

void ByteLog::In(uint8_t b) {
  Write(LineRecord::Kind::kSent, b, "");
}

void ByteLog::Out(uint8_t sent, const char* note, int original) {
  std::string text = note ? note : "";
  // The original byte is shown only beside a note.
  if (note && original >= 0) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "%02X", original);
    text += std::string(" ") + hex;
  }
  Write(LineRecord::Kind::kReceived, sent, text);
}

void ByteLog::Note(const std::string& text) {
  Write(LineRecord::Kind::kEvent, 0, text);
}

}  // namespace dz::sim
