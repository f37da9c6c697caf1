// Keys typed in a graphics window, turned into the keys of the PC keyboard
// that the terminal delivers too: a character, or 0 followed by the BIOS scan
// code of an extended key.  Free of any window system, so it is tested alone.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"

namespace dz {

// The keys of a window that do not arrive as text.
enum class WindowKey {
  Other,
  Enter,
  Escape,
  Backspace,
  Tab,
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct WindowModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The codes one key press stands for, in the order WaitKey returns them.
struct PcKeyCodes {
  int count = 0;  // 0: the press is no key of the PC keyboard
  std::array<uint8_t, 4> codes{};
};

// A key that does not arrive as text: Enter 13, Escape 27, Backspace 8, Tab 9,
// and the extended keys as 0 and their scan code (F1-F10 with Shift, Ctrl or
// Alt have their own codes).  Other keys give nothing.
PcKeyCodes PcKeyForWindowKey(WindowKey key, WindowModifiers mods);
// Ctrl with a letter a-z (either case): the control character 1-26.
PcKeyCodes PcKeyForCtrlLetter(char letter);
// Text typed in the window: its bytes as the terminal would send them
// (a UTF-8 character is its bytes, one key each).  Empty text gives nothing.
PcKeyCodes PcKeyForText(std::string_view utf8);

// Returns the first code and leaves the rest in `keyboard` for the next
// reads (Keyboard::Unread).  `codes.count` must be at least 1.
uint8_t DeliverPcKey(const PcKeyCodes& codes, Keyboard& keyboard);

}  // namespace dz
