#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/posix_clock.h"
#include "platform/linux/serial_line_claim.h"
#include "text/utf8.h"

namespace dz {
namespace {

constexpr uint8_t kFailed = 0x80;  // status of a failed attempt (time-out or line error)

std::string PortName(int16_t port) {
  return "COM" + std::to_string(port + 1);
}

// Raw 9600 8N2 without flow control; reads never block (O_NONBLOCK, VMIN 0).
bool ConfigureLine(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
  t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// A USB-serial adapter otherwise holds single bytes back for its latency
// timer; drivers that do not know the flag simply refuse it.
void RequestLowLatency(int fd) {
  serial_struct ss{};
  if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
    ss.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &ss);
  }
}

}  // namespace

SerialPortService::SerialPortService(std::array<std::string, 2> paths, int receiveTimeoutMs,
                                     LineTrace* trace)
    : timeoutMs_(receiveTimeoutMs), trace_(trace) {
  ports_[0].path = std::move(paths[0]);
  ports_[1].path = std::move(paths[1]);
}

SerialPortService::~SerialPortService() {
  for (Port& p : ports_) Drop(p);
}

void SerialPortService::ReleaseForExit() {
  for (Port& p : ports_) {
    const int fd = p.fd.load();
    if (fd >= 0) ReleaseExclusiveMode(fd);
  }
}

SerialPortService::Port* SerialPortService::Select(int16_t port) {
  if (port < 0 || port > 1) return nullptr;
  return &ports_[static_cast<size_t>(port)];
}

void SerialPortService::Drop(Port& port) {
  const int fd = port.fd.exchange(-1);  // no longer the signal handler's to release
  if (fd < 0) return;
  ReleaseSerialLine(fd);
  ::close(fd);
}

PortStatus SerialPortService::Init(int16_t number, uint8_t) {
  Port* port = Select(number);
  if (!port) return {kFailed, PortName(number) + ": no such port"};
  if (port->fd >= 0) {
    // Still there?  A device that went away is reopened below.
    pollfd pfd{port->fd, 0, 0};
    if (::poll(&pfd, 1, 0) >= 0 && !(pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return {};
    Drop(*port);
  }
  const int fd = ::open(port->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const std::string device = PortName(number) + " (" + port->path + "): ";
  if (fd < 0) {
    const int err = errno;
    std::string reason = PrintableText(device) + (err == EBUSY ? kPortInUse : std::strerror(err));
    if (err == EACCES || err == EPERM) reason += " - the user must be in the dialout group";
    if (trace_) trace_->Event(number, "open failed: " + reason);
    return {kFailed, reason};
  }
  // Nothing is set on a device before it is known to be a free serial line:
  // the program that holds it, or the operator's terminal, loses nothing.
  const std::string refused = ClaimSerialLine(fd);
  if (!refused.empty()) {
    ::close(fd);
    if (trace_) trace_->Event(number, "open refused: " + device + refused);
    return {kFailed, PrintableText(device) + refused};
  }
  if (!ConfigureLine(fd)) {
    const std::string reason = PrintableText(device) + std::strerror(errno);
    ReleaseSerialLine(fd);
    ::close(fd);
    return {kFailed, reason};
  }
  RequestLowLatency(fd);
  port->fd = fd;
  if (trace_) trace_->Event(number, "open " + port->path);
  return {};
}

PortStatus SerialPortService::Send(int16_t number, uint8_t byte) {
  Port* port = Select(number);
  if (!port || port->fd < 0) return {kFailed, "port not open"};
  if (trace_) trace_->Byte(number, "TX", byte);
  for (;;) {
    const ssize_t n = ::write(port->fd, &byte, 1);
    if (n == 1) return {};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The output queue is full: give the line one time-out to drain.
      pollfd pfd{port->fd, POLLOUT, 0};
      if (::poll(&pfd, 1, timeoutMs_) > 0 && (pfd.revents & POLLOUT)) continue;
      return {kFailed, "send time-out"};
    }
    const std::string reason = std::strerror(errno);
    Drop(*port);
    return {kFailed, reason};
  }
}

ReceiveAttempt SerialPortService::Receive(int16_t number) {
  Port* port = Select(number);
  if (!port || port->fd < 0) {
    SleepMs(timeoutMs_);  // no device: the attempt fails after its time-out
    return {kFailed, 0};
  }
  pollfd pfd{port->fd, POLLIN, 0};
  const int ready = ::poll(&pfd, 1, timeoutMs_);
  if (ready <= 0) return {kFailed, 0};
  if (pfd.revents & POLLIN) {
    uint8_t b = 0;
    const ssize_t n = ::read(port->fd, &b, 1);
    if (n == 1) {
      if (trace_) trace_->Byte(number, "RX", b);
      return {0, b};
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return {kFailed, 0};
  }
  // End of file, EIO or a hang-up: the adapter was pulled or the other end closed.
  if (trace_) trace_->Event(number, "line lost");
  Drop(*port);
  SleepMs(timeoutMs_);
  return {kFailed, 0};
}

}  // namespace dz
