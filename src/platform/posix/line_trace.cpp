#include "platform/posix/line_trace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/console.h"
#include "text/line_record.h"

namespace dz {
namespace {

LineRecord Stamped(int16_t port) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  LineRecord r;
  r.stamp = LineStamp(local, ts.tv_nsec / 1000);
  r.port = "COM" + std::to_string(port + 1);
  return r;
}

}  // namespace

LineTrace::LineTrace(const std::string& path, Console* console) : path_(path), console_(console) {
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader,
  // before the main screen, for ever; without one it fails with ENXIO.
  fd_ =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int err = errno;
    openFailure_ = "DOZIMETAR_TRACE: " + path + ": " + std::strerror(err);
    if (err == ENXIO) openFailure_ += " - a FIFO that nobody reads";
  }
}

LineTrace::~LineTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void LineTrace::Byte(int16_t port, const char* direction, uint8_t b) {
  if (fd_ < 0) return;
  LineRecord r = Stamped(port);
  r.kind =
      std::strcmp(direction, "TX") == 0 ? LineRecord::Kind::kSent : LineRecord::Kind::kReceived;
  r.byte = b;
  WriteLine(FormatLineRecord(r));
}

void LineTrace::Event(int16_t port, const std::string& what) {
  if (fd_ < 0) return;
  LineRecord r = Stamped(port);
  r.note = what;
  WriteLine(FormatLineRecord(r));
}

void LineTrace::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  ssize_t n = 0;
  do {
    n = ::write(fd_, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(text.size())) return;
  // One write a line: a line shorter than a pipe's buffer reaches a FIFO
  // whole or not at all, so a short count means the same as an error here.
  const std::string reason = n < 0 ? std::strerror(errno) : "written only in part";
  ::close(fd_);
  fd_ = -1;
  if (console_) {
    console_->WriteLine("DOZIMETAR_TRACE: " + path_ + ": " + reason + " - the trace ends here");
  }
}

}  // namespace dz
