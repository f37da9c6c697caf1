#include "platform/win32/win32_console.h"

#include "platform/win32/win32_text.h"

namespace dz {
namespace {

// How many bytes at the end of `text` begin a UTF-8 character that is not
// complete yet.
size_t IncompleteTail(std::string_view text) {
  size_t back = 0;
  while (back < text.size() && back < 4) {
    const auto c = static_cast<unsigned char>(text[text.size() - 1 - back]);
    if ((c & 0xC0) != 0x80) {
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      return need > back + 1 ? back + 1 : 0;
    }
    ++back;
  }
  return 0;
}

}  // namespace

Win32Console::Win32Console(HANDLE out, bool colour) : out_(out), colour_(colour) {
  DWORD mode = 0;
  console_ = GetConsoleMode(out_, &mode) != 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console_ && GetConsoleScreenBufferInfo(out_, &info)) startAttributes_ = info.wAttributes;
  if (!console_) colour_ = false;
}

void Win32Console::Write(std::string_view text) {
  if (!console_) {
    while (!text.empty()) {
      DWORD n = 0;
      if (!WriteFile(out_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n == 0)
        return;  // the output is gone; nothing sensible is left to do with the text
      text.remove_prefix(n);
    }
    return;
  }
  std::string bytes = partial_ + std::string(text);
  const size_t tail = IncompleteTail(bytes);
  partial_ = bytes.substr(bytes.size() - tail);
  bytes.resize(bytes.size() - tail);
  std::wstring wide = Widen(bytes);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD n = 0;
    if (!WriteConsoleW(out_, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) || n == 0)
      return;
    rest.remove_prefix(n);
  }
}

void Win32Console::SetTextAttribute(int attr) {
  if (!colour_ || attr == attr_) return;
  attr_ = attr;
  const WORD background = startAttributes_ & 0xF0;
  // The PC colour numbers are the console's own: blue 1, green 2, red 4, bright 8.
  SetConsoleTextAttribute(out_, static_cast<WORD>(background | (attr % 16)));
}

void Win32Console::RestoreTextAttribute() {
  if (!colour_ || attr_ < 0) return;
  attr_ = -1;
  SetConsoleTextAttribute(out_, startAttributes_);
}

}  // namespace dz
