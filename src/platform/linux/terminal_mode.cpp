#include "platform/linux/terminal_mode.h"

#include <unistd.h>

namespace dz {

bool EnterRawMode(int fd, termios* saved) {
  if (!::isatty(fd) || ::tcgetattr(fd, saved) != 0) return false;
  termios raw = *saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C ends the program through its signal handler
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // we write CR LF ourselves
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSAFLUSH, &raw) == 0;
}

void RestoreMode(int fd, const termios& saved) {
  ::tcsetattr(fd, TCSAFLUSH, &saved);
}

}  // namespace dz
