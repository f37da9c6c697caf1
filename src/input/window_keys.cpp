/*
 * Translates window key presses into the byte codes that keyboard readers such as ReadKey expect.
 * Named keys, Ctrl letters and typed text each have their own translation, and all give a
 * PcKeyCodes. The caller must check its count before passing it to DeliverPcKey, which returns the
 * first code and queues the others behind it.
 */
#include "input/window_keys.h"

#include <algorithm>

#include "text/utf8.h"

namespace dz {

namespace {

PcKeyCodes Character(uint8_t c) {
  PcKeyCodes k;
  k.count = 1;
  k.codes[0] = c;
  return k;
}

PcKeyCodes Extended(uint8_t scan) {
  PcKeyCodes k;
  k.count = 2;
  k.codes[0] = 0;
  k.codes[1] = scan;
  return k;
}

}  // namespace

PcKeyCodes PcKeyForWindowKey(WindowKey key, WindowModifiers mods) {
  switch (key) {
    case WindowKey::Enter:
      return Character(13);
    case WindowKey::Escape:
      return Character(27);
    case WindowKey::Backspace:
      return Character(8);
    case WindowKey::Tab:
      return Character(9);
    case WindowKey::Home:
      return Extended(0x47);
    case WindowKey::Up:
      return Extended(0x48);
    case WindowKey::PageUp:
      return Extended(0x49);
    case WindowKey::Left:
      return Extended(0x4B);
    case WindowKey::Right:
      return Extended(0x4D);
    case WindowKey::End:
      return Extended(0x4F);
    case WindowKey::Down:
      return Extended(0x50);
    case WindowKey::PageDown:
      return Extended(0x51);
    case WindowKey::Insert:
      return Extended(0x52);
    case WindowKey::Delete:
      return Extended(0x53);
    case WindowKey::F11:
    case WindowKey::F12: {
      // F11 0x85, F12 0x86; Shift, Ctrl and Alt move them on by 2, 4 and 6.
      const int n = key == WindowKey::F11 ? 0 : 1;
      // One modifier counts when several are held: Alt before Ctrl before Shift. Shift+F12 gives
      // 0x85 + 1 + 2 = 0x88.
      const int offset = mods.alt ? 6 : mods.ctrl ? 4 : mods.shift ? 2 : 0;
      return Extended(static_cast<uint8_t>(0x85 + n + offset));
    }
    case WindowKey::Other:
      return {};
    default:
      break;
  }
  // F1-F10: 0x3B-0x44; with Shift 0x54-0x5D, Ctrl 0x5E-0x67, Alt 0x68-0x71.
  const int n = static_cast<int>(key) - static_cast<int>(WindowKey::F1);
  // The index relies on F1 to F10 being consecutive in WindowKey; Ctrl+F3 has n = 2 and gives 0x5E
  // + 2 = 0x60.
  if (n < 0 || n > 9) return {};
  const int base = mods.alt ? 0x68 : mods.ctrl ? 0x5E : mods.shift ? 0x54 : 0x3B;
  return Extended(static_cast<uint8_t>(base + n));
}

PcKeyCodes PcKeyForCtrlLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return Character(static_cast<uint8_t>(letter - 'a' + 1));
  if (letter >= 'A' && letter <= 'Z') return Character(static_cast<uint8_t>(letter - 'A' + 1));
  return {};
}

PcKeyCodes PcKeyForText(std::string_view utf8) {
  PcKeyCodes k;
  if (utf8.empty()) return k;
  // One character: its lead byte says how many bytes follow.
  const auto lead = static_cast<uint8_t>(utf8[0]);
  // A length below 1 is raised to 1, so a byte that starts no sequence still goes out alone.
  size_t length = static_cast<size_t>(std::max(Utf8SequenceLength(lead), 1));
  // Text that ends inside a character gives just the bytes present, which keeps the copy within
  // utf8.
  if (length > utf8.size()) length = utf8.size();
  k.count = static_cast<int>(length);
  for (size_t i = 0; i < length; ++i) k.codes[i] = static_cast<uint8_t>(utf8[i]);
  return k;
}

uint8_t DeliverPcKey(const PcKeyCodes& codes, Keyboard& keyboard) {
  // Pushed back last code first, so that the next reads return them in order: for a three-byte
  // character, codes[2] goes back before codes[1].
  for (int i = codes.count - 1; i >= 1; --i) keyboard.Unread(codes.codes[static_cast<size_t>(i)]);
  return codes.codes[0];
}

}  // namespace dz
