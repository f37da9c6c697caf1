// The operator's screen: text with the sixteen PC colours, lines ending CR LF.
// Offers the Console interface, the program's text attributes and the write
// helpers every operation uses.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

// The text attributes of the program's screens (foreground colour; from 128
// on the text blinks).
constexpr int kTextNormal = 7;      // light grey: menus, values, prompts
constexpr int kTextTitle = 10;      // light green: the program's title line
constexpr int kTextHighlight = 14;  // yellow: headings, and the screen after an error line
constexpr int kTextError = 140;     // blinking light red: an error line

class Console {
 public:
  virtual ~Console() = default;
  // Writes bytes as they are; "\r\n" ends a line, "\a" rings the bell,
  // "\r" returns to the line start.
  virtual void Write(std::string_view text) = 0;
  // Foreground = attr mod 16; above 15 the text blinks.  Background unchanged.
  virtual void SetTextAttribute(int attr) = 0;
  // Brings back the attribute found at start (called once, at program end).
  virtual void RestoreTextAttribute() = 0;

  void WriteLine(std::string_view text = {}) {
    Write(text);
    Write("\r\n");
  }
  // One error line in kTextError; the screen goes on in kTextHighlight.
  void WriteErrorLine(std::string_view text) {
    SetTextAttribute(kTextError);
    WriteLine(text);
    SetTextAttribute(kTextHighlight);
  }
};

}  // namespace dz
