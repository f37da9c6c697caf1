// The keyboard on the Windows console (ReadConsoleInputW, raw): keys as the
// PC keyboard delivered them, a character or 0 and the scan code of an
// extended key, text as its UTF-8 bytes, as the terminal keyboard gives them.
// Standard input that is a file or a pipe is read as bytes, for scripted use.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>

#include "input/key_decoder.h"
#include "input/window_keys.h"
#include "platform/keyboard.h"

namespace dz {

// The key of a Windows virtual-key code that does not come as text (arrows,
// F-keys, Delete...) or that the window system also sends as a character
// (Enter, Esc, Backspace, Tab); WindowKey::Other for the rest.
WindowKey WindowKeyForVirtualKey(WORD vk);

// The PC codes of one console key event (key-up events and lone Shift, Ctrl
// or Alt give none).  `highSurrogate` holds the first half of a character
// beyond U+FFFF between two events.
PcKeyCodes PcKeyForConsoleKey(const KEY_EVENT_RECORD& key, wchar_t& highSurrogate);

class Win32Keyboard : public Keyboard {
 public:
  // `in`: standard input.  onEndOfInput is called when redirected input ends
  // (it should end the program).
  Win32Keyboard(HANDLE in, std::function<void()> onEndOfInput);
  bool KeyWaiting() override;
  uint8_t WaitKey() override;
  void Unread(uint8_t key) override { keys_.push_front(key); }

 private:
  // Takes the events waiting on the console, or bytes from redirected input,
  // waiting at most `timeoutMs` (INFINITE: until something comes).  False
  // when nothing came.
  bool Fill(DWORD timeoutMs);
  bool FillFromConsole(DWORD timeoutMs);
  bool FillFromStream(DWORD timeoutMs);

  HANDLE in_;
  bool console_ = false;
  std::function<void()> onEndOfInput_;
  std::deque<uint8_t> keys_;
  wchar_t highSurrogate_ = 0;
  KeyDecoder decoder_;  // redirected input: escape sequences as on a terminal
};

}  // namespace dz
