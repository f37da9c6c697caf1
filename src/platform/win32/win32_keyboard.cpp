/*
 * Turns Windows console events or redirected bytes into one queue of PC key codes. The constructor
 * finds out which kind of input it has, and Fill picks the matching reader. Console events are
 * translated one by one through the window-key tables, while stream bytes pass through the key
 * decoder, which may hold back an unfinished escape sequence. KeyWaiting and WaitKey refill the
 * queue only when it is empty, so keys put back with Unread come out first.
 */
#include "platform/win32/win32_keyboard.h"

#include "platform/win32/win32_text.h"

namespace dz {
WindowKey WindowKeyForVirtualKey(WORD vk) {
  switch (vk) {
    case VK_HOME:
      return WindowKey::Home;
    case VK_UP:
      return WindowKey::Up;
    case VK_PRIOR:
      return WindowKey::PageUp;
    case VK_LEFT:
      return WindowKey::Left;
    case VK_RIGHT:
      return WindowKey::Right;
    case VK_END:
      return WindowKey::End;
    case VK_DOWN:
      return WindowKey::Down;
    case VK_NEXT:
      return WindowKey::PageDown;
    case VK_INSERT:
      return WindowKey::Insert;
    case VK_DELETE:
      return WindowKey::Delete;
    case VK_RETURN:
      return WindowKey::Enter;
    case VK_ESCAPE:
      return WindowKey::Escape;
    case VK_BACK:
      return WindowKey::Backspace;
    case VK_TAB:
      return WindowKey::Tab;
    default:
      break;
  }
  // Relies on F1 to F12 being consecutive in both enumerations: VK_F5 is VK_F1 + 4 and becomes
  // WindowKey::F1 + 4.
  if (vk >= VK_F1 && vk <= VK_F12)
    return static_cast<WindowKey>(static_cast<int>(WindowKey::F1) + (vk - VK_F1));
  return WindowKey::Other;
}

PcKeyCodes PcKeyForConsoleKey(const KEY_EVENT_RECORD& key, wchar_t& highSurrogate) {
  // Key-up events leave before highSurrogate is touched, so one arriving between the two halves of
  // a character does no harm.
  if (!key.bKeyDown) return {};
  const DWORD state = key.dwControlKeyState;
  WindowModifiers mods;
  mods.shift = state & SHIFT_PRESSED;
  mods.ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  mods.alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  const wchar_t c = key.uChar.UnicodeChar;
  const WindowKey named = WindowKeyForVirtualKey(key.wVirtualKeyCode);
  // Keys without text of their own (arrows, F-keys, Delete) by their key;
  // an "enhanced" key gives no text even where the system fills some in.
  if (c == 0 ||
      (named != WindowKey::Other && named != WindowKey::Enter && named != WindowKey::Escape &&
       named != WindowKey::Backspace && named != WindowKey::Tab)) {
    // No text and no named key, such as Shift pressed alone: nothing to deliver.
    if (named == WindowKey::Other) return {};
    return PcKeyForWindowKey(named, mods);
  }
  // Characters beyond U+FFFF arrive as two events. For U+1F600 the first brings D83D, which is
  // only stored; the second brings DE00, and both are then converted to UTF-8 together. A second
  // half without a stored first one is dropped.
  if (c >= 0xD800 && c <= 0xDBFF) {
    highSurrogate = c;
    return {};
  }
  std::wstring text;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (!highSurrogate) return {};
    text = {highSurrogate, c};
  } else {
    text = {c};
  }
  highSurrogate = 0;
  return PcKeyForText(Narrow(text));
}

Win32Keyboard::Win32Keyboard(HANDLE in, std::function<void()> onEndOfInput)
    : in_(in), onEndOfInput_(std::move(onEndOfInput)) {
  DWORD mode = 0;
  console_ = GetConsoleMode(in_, &mode) != 0;
}

// True means that events were read, not that a key was queued: a mouse move alone also gives true.
// Callers must therefore look at keys_ themselves.
bool Win32Keyboard::FillFromConsole(DWORD timeoutMs) {
  if (WaitForSingleObject(in_, timeoutMs) != WAIT_OBJECT_0) return false;
  INPUT_RECORD records[32];
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(in_, &count) || count == 0) return false;
  if (!ReadConsoleInputW(in_, records, count < 32 ? count : 32, &count)) {
    onEndOfInput_();
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    // Mouse, focus and size events are read and dropped with the keys.
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    const PcKeyCodes codes = PcKeyForConsoleKey(key, highSurrogate_);
    // A held key may arrive as one event with a count; all codes of the key are queued together
    // for each repeat, and a count of 0 is taken as 1.
    const int repeat = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
    for (int r = 0; r < repeat && codes.count > 0; ++r) {
      for (int k = 0; k < codes.count; ++k) keys_.push_back(codes.codes[static_cast<size_t>(k)]);
    }
  }
  return count > 0;
}

bool Win32Keyboard::FillFromStream(DWORD timeoutMs) {
  // A pipe says how much it holds; a file always has its bytes at hand.
  DWORD available = 0;
  // Fails for a file, which then goes straight to ReadFile. An empty pipe is polled, since
  // ReadFile would block past the timeout.
  if (PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
    if (available == 0) {
      if (timeoutMs == 0) return false;
      const DWORD step = 5;
      DWORD waited = 0;
      while (available == 0) {
        // Time is counted in 5 ms steps, so a limit is rounded up: 12 ms takes three sleeps.
        if (timeoutMs != INFINITE && waited >= timeoutMs) return false;
        Sleep(step);
        waited += step;
        // A pipe closed by its writer ends the polling; the read below then fails and reports the
        // end of input.
        if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) break;
      }
    }
  }
  uint8_t buf[64];
  DWORD n = 0;
  if (!ReadFile(in_, buf, sizeof buf, &n, nullptr) || n == 0) {
    onEndOfInput_();
    return false;
  }
  for (DWORD i = 0; i < n; ++i) decoder_.Feed(buf[i], keys_);
  return true;
}

bool Win32Keyboard::Fill(DWORD timeoutMs) {
  return console_ ? FillFromConsole(timeoutMs) : FillFromStream(timeoutMs);
}

bool Win32Keyboard::KeyWaiting() {
  if (keys_.empty()) Fill(0);
  // An unfinished escape sequence counts as a key, because WaitKey will settle it after a short
  // wait.
  return !keys_.empty() || decoder_.Pending();
}

uint8_t Win32Keyboard::WaitKey() {
  while (keys_.empty()) {
    if (decoder_.Pending()) {
      // Nothing more came within the escape wait, so the decoder is told to settle what it holds,
      // as with a lone Esc.
      if (!Fill(KeyDecoder::kEscapeWaitMs)) decoder_.Timeout(keys_);
    } else {
      // May return without a key, after a mouse event for example; the loop then waits again.
      Fill(INFINITE);
    }
  }
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace dz
