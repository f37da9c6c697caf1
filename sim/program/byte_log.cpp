#include "byte_log.h"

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
  std::setvbuf(file_, nullptr, _IOLBF, 0);
  return true;
}

void ByteLog::In(double seconds, uint8_t b) {
  if (file_) std::fprintf(file_, "%.6f in  %02X\n", seconds, b);
}

void ByteLog::Out(double seconds, uint8_t sent, const char* note, int original) {
  if (!file_) return;
  if (!note) {
    std::fprintf(file_, "%.6f out %02X\n", seconds, sent);
  } else if (original >= 0) {
    std::fprintf(file_, "%.6f out %02X %s %02X\n", seconds, sent, note, original);
  } else {
    std::fprintf(file_, "%.6f out %02X %s\n", seconds, sent, note);
  }
}

void ByteLog::Note(double seconds, const std::string& text) {
  if (file_) std::fprintf(file_, "# %.6f %s\n", seconds, text.c_str());
}

}  // namespace dz::sim
