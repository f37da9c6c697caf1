#include "platform/linux/serial_line_claim.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dz {
namespace {

std::string NotASerialPort(int fd) {
  struct stat st {};
  std::string reason = "not a serial port";
  if (::fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) reason += " (a regular file)";
    if (S_ISFIFO(st.st_mode)) reason += " (a FIFO)";
    if (S_ISSOCK(st.st_mode)) reason += " (a socket)";
  }
  return reason;
}

bool SameTerminal(const struct stat& line, int otherFd) {
  struct stat other {};
  return ::isatty(otherFd) && ::fstat(otherFd, &other) == 0 && S_ISCHR(other.st_mode) &&
         other.st_rdev == line.st_rdev;
}

// The program's controlling terminal (also when reached as /dev/tty, whose
// device number is not the terminal's own) or the terminal on its standard
// input or output: set to 9600 baud raw, it would take the operator's keys
// for the instrument's replies.
bool IsOwnTerminal(int fd) {
  pid_t session = 0;
  if (::ioctl(fd, TIOCGSID, &session) == 0 && session == ::getsid(0)) return true;
  struct stat line {};
  if (::fstat(fd, &line) != 0) return false;
  return SameTerminal(line, STDIN_FILENO) || SameTerminal(line, STDOUT_FILENO);
}

}  // namespace

const char kPortInUse[] = "in use by another program";

std::string ClaimSerialLine(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return NotASerialPort(fd);
  if (IsOwnTerminal(fd)) return "the terminal this program runs in, not a serial port";
  // Root passes the exclusive mode of another program's open; the lock holds
  // for everyone.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return kPortInUse;
    return std::string("cannot be locked: ") + std::strerror(errno);
  }
  ::ioctl(fd, TIOCEXCL);
  return {};
}

void ReleaseSerialLine(int fd) {
  ReleaseExclusiveMode(fd);
  ::flock(fd, LOCK_UN);
}

void ReleaseExclusiveMode(int fd) {
  ::ioctl(fd, TIOCNXCL);
}

}  // namespace dz
