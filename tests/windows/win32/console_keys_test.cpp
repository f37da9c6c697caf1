// Key events of the Windows console reach WaitKey as the terminal's keys
// would: characters as they are, text as its UTF-8 bytes, extended keys as 0
// and the scan code, key-up events and lone modifier keys as nothing.
#include <gtest/gtest.h>

#include "platform/win32/win32_keyboard.h"

namespace dz {
namespace {

// The codes array has a fixed part in use, given by count; entries past it are not part of the key
// and must not be compared.
std::vector<uint8_t> Codes(const PcKeyCodes& k) {
  return std::vector<uint8_t>(k.codes.begin(), k.codes.begin() + k.count);
}

// Builds an event as the console would deliver it. The defaults are a key going down with no
// modifiers, so a case names just what differs.
KEY_EVENT_RECORD Key(WORD vk, wchar_t c, DWORD state = 0, bool down = true) {
  KEY_EVENT_RECORD k{};
  k.bKeyDown = down;
  k.wRepeatCount = 1;
  k.wVirtualKeyCode = vk;
  k.uChar.UnicodeChar = c;
  k.dwControlKeyState = state;
  return k;
}

// The arrow, editing and function keys give 0 and a scan code with or without ENHANCED_KEY. F1
// alone has four codes, depending on Shift, Ctrl and Alt. Text becomes UTF-8: 0x010D splits into 4
// and 0x0D, giving 0xC4 0x8D.
TEST(ConsoleKeys, EventsBecomeTheTerminalsKeys) {
  const struct {
    KEY_EVENT_RECORD key;
    std::vector<uint8_t> codes;
    const char* what;
  } cases[] = {
      {Key('A', L'a'), {'a'}, "a letter"},
      {Key('A', L'A', SHIFT_PRESSED), {'A'}, "a capital"},
      {Key(VK_SPACE, L' '), {' '}, "space"},
      {Key(VK_RETURN, L'\r'), {13}, "Enter"},
      {Key(VK_ESCAPE, 27), {27}, "Esc"},
      {Key(VK_TAB, L'\t'), {9}, "Tab"},
      {Key(VK_BACK, 8), {8}, "Backspace"},
      {Key('K', 11, LEFT_CTRL_PRESSED), {11}, "Ctrl-K"},
      {Key('C', 3, RIGHT_CTRL_PRESSED), {3}, "Ctrl-C is a key"},
      {Key(VK_UP, 0, ENHANCED_KEY), {0, 0x48}, "Up"},
      {Key(VK_DOWN, 0), {0, 0x50}, "Down"},
      {Key(VK_LEFT, 0), {0, 0x4B}, "Left"},
      {Key(VK_RIGHT, 0), {0, 0x4D}, "Right"},
      {Key(VK_HOME, 0), {0, 0x47}, "Home"},
      {Key(VK_END, 0), {0, 0x4F}, "End"},
      {Key(VK_PRIOR, 0), {0, 0x49}, "PgUp"},
      {Key(VK_NEXT, 0), {0, 0x51}, "PgDn"},
      {Key(VK_INSERT, 0), {0, 0x52}, "Ins"},
      {Key(VK_DELETE, 0x7F), {0, 0x53}, "Del, whatever text the system gives it"},
      {Key(VK_F1, 0), {0, 0x3B}, "F1"},
      {Key(VK_F10, 0), {0, 0x44}, "F10"},
      {Key(VK_F1, 0, SHIFT_PRESSED), {0, 0x54}, "Shift-F1"},
      {Key(VK_F1, 0, LEFT_CTRL_PRESSED), {0, 0x5E}, "Ctrl-F1"},
      {Key(VK_F1, 0, LEFT_ALT_PRESSED), {0, 0x68}, "Alt-F1"},
      {Key(VK_F11, 0), {0, 0x85}, "F11"},
      {Key(VK_F12, 0), {0, 0x86}, "F12"},
      {Key('C', 0x010D), {0xC4, 0x8D}, "č as its UTF-8 bytes"},
      {Key('Z', 0x017D, SHIFT_PRESSED), {0xC5, 0xBD}, "Ž"},
      {Key(VK_SHIFT, 0, SHIFT_PRESSED), {}, "Shift alone"},
      {Key(VK_CONTROL, 0, LEFT_CTRL_PRESSED), {}, "Ctrl alone"},
      {Key('A', L'a', 0, false), {}, "a key released"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a pending half from one event cannot alter the next.
    wchar_t high = 0;
    EXPECT_EQ(Codes(PcKeyForConsoleKey(c.key, high)), c.codes) << c.what;
  }
}

// Characters beyond U+FFFF arrive as two events. The first yields no codes and is kept in high;
// the second joins it: 0xD83D and 0xDE00 make U+1F600, four bytes in UTF-8.
TEST(ConsoleKeys, ACharacterInTwoHalvesIsOneKey) {
  wchar_t high = 0;
  EXPECT_EQ(Codes(PcKeyForConsoleKey(Key(0, 0xD83D), high)), std::vector<uint8_t>{});
  EXPECT_EQ(Codes(PcKeyForConsoleKey(Key(0, 0xDE00), high)),
            (std::vector<uint8_t>{0xF0, 0x9F, 0x98, 0x80}));
  // The kept half is used up, or it would be joined to a later, unrelated event.
  EXPECT_EQ(high, 0);
  // A second half without the first is nothing.
  EXPECT_EQ(Codes(PcKeyForConsoleKey(Key(0, 0xDE00), high)), std::vector<uint8_t>{});
}

}  // namespace
}  // namespace dz
