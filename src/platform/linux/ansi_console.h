// The console on a terminal: ANSI SGR colours for the sixteen PC text colours,
// or plain text when standard output is no terminal or NO_COLOR is set.
#pragma once
#include "platform/console.h"

namespace dz {

class AnsiConsole : public Console {
 public:
  // fd: where the text goes (standard output); colour: use escape codes.
  AnsiConsole(int fd, bool colour);
  void Write(std::string_view text) override;
  void SetTextAttribute(int attr) override;
  void RestoreTextAttribute() override;

 private:
  int fd_;
  bool colour_;
  int attr_ = -1;
};

// The escape sequence that selects PC attribute `attr` (foreground attr mod
// 16, blinking above 15).
std::string SgrForAttribute(int attr);

}  // namespace dz
