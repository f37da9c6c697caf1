#include "platform/linux/ansi_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace dz {

std::string SgrForAttribute(int attr) {
  // PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr % 16;
  std::string sgr = "\x1b[0;";
  sgr += std::to_string((fg >= 8 ? 90 : 30) + kAnsi[fg % 8]);
  if (attr > 15) sgr += ";5";
  sgr += "m";
  return sgr;
}

AnsiConsole::AnsiConsole(int fd, bool colour) : fd_(fd), colour_(colour) {}

void AnsiConsole::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the screen is gone; nothing sensible is left to do with the text
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void AnsiConsole::SetTextAttribute(int attr) {
  if (!colour_ || attr == attr_) return;
  attr_ = attr;
  Write(SgrForAttribute(attr));
}

void AnsiConsole::RestoreTextAttribute() {
  if (!colour_ || attr_ < 0) return;
  attr_ = -1;
  Write("\x1b[0m");
}

}  // namespace dz
