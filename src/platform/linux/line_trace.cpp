#include "platform/linux/line_trace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "text/line_record.h"

namespace dz {

PosixLineTrace::PosixLineTrace(const std::string& path, Console* console)
    : LineTrace(path, console) {
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader,
  // before the main screen, for ever; without one it fails with ENXIO.
  fd_ =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    Opened(true);
    return;
  }
  const int err = errno;
  std::string reason = std::strerror(err);
  if (err == ENXIO) reason += " - a FIFO that nobody reads";
  Opened(false, reason);
}

PosixLineTrace::~PosixLineTrace() {
  CloseFile();
}

std::string PosixLineTrace::Stamp() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return LineStamp(local, ts.tv_nsec / 1000);
}

bool PosixLineTrace::WriteWhole(const std::string& text, std::string& reason) {
  ssize_t n = 0;
  do {
    n = ::write(fd_, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(text.size())) return true;
  // One write a line: a line shorter than a pipe's buffer reaches a FIFO
  // whole or not at all, so a short count means the same as an error here.
  reason = n < 0 ? std::strerror(errno) : "written only in part";
  return false;
}

void PosixLineTrace::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace dz
