// The keyboard on a terminal (or on a pipe, for scripted use): bytes are read
// without waiting for Enter and decoded into PC keys.
#pragma once
#include <deque>
#include <functional>

#include "input/key_decoder.h"
#include "platform/keyboard.h"

namespace dz {

class TerminalKeyboard : public Keyboard {
 public:
  // fd: standard input.  onEndOfInput is called when the input ends or the
  // terminal goes away (it should end the program).
  TerminalKeyboard(int fd, std::function<void()> onEndOfInput);
  bool KeyWaiting() override;
  uint8_t WaitKey() override;
  void Unread(uint8_t key) override { keys_.push_front(key); }

  // Reads what the terminal has sent, waiting at most timeoutMs (-1: until a
  // byte comes).  Returns false when nothing came.
  bool Fill(int timeoutMs);

 private:
  int fd_;
  std::function<void()> onEndOfInput_;
  KeyDecoder decoder_;
  std::deque<uint8_t> keys_;
};

}  // namespace dz
