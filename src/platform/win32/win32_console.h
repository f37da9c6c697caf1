// The operator's screen on Windows: UTF-8 text written with WriteConsoleW and
// the sixteen PC colours set with SetConsoleTextAttribute.  Output redirected
// to a file or a pipe gets the bytes as they are, without colours.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/console.h"

namespace dz {

class Win32Console : public Console {
 public:
  // `out`: standard output.  `colour` false (NO_COLOR): attributes are ignored.
  Win32Console(HANDLE out, bool colour);
  void Write(std::string_view text) override;
  // Foreground = attr mod 16 on the background found at start.  The Windows
  // console cannot blink: text above 15 is shown in its colour, steady.
  void SetTextAttribute(int attr) override;
  void RestoreTextAttribute() override;

  bool IsConsole() const { return console_; }

 private:
  HANDLE out_;
  bool console_ = false;
  bool colour_;
  WORD startAttributes_ = 7;
  int attr_ = -1;
  std::string partial_;  // the start of a UTF-8 character cut by the end of a Write
};

}  // namespace dz
