// The operator's screen: text with the sixteen PC colours, lines ending CR LF.
// Offers the Console interface and the write helpers every operation uses.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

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
};

}  // namespace dz
