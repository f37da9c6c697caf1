#include "platform/linux/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace dz {

TerminalKeyboard::TerminalKeyboard(int fd, std::function<void()> onEndOfInput)
    : fd_(fd), onEndOfInput_(std::move(onEndOfInput)) {}

bool TerminalKeyboard::Fill(int timeoutMs) {
  pollfd pfd{fd_, POLLIN, 0};
  const int ready = ::poll(&pfd, 1, timeoutMs);
  if (ready <= 0) return false;  // nothing, or a signal came first
  uint8_t buf[64];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (n <= 0) {
    // End of input, or the terminal hung up: there will never be another key.
    onEndOfInput_();
    return false;
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i], keys_);
  return true;
}

bool TerminalKeyboard::KeyWaiting() {
  if (keys_.empty()) Fill(0);
  // A pending ESC is a key too, whatever the rest of its sequence turns out to be.
  return !keys_.empty() || decoder_.Pending();
}

uint8_t TerminalKeyboard::WaitKey() {
  while (keys_.empty()) {
    if (decoder_.Pending()) {
      if (!Fill(KeyDecoder::kEscapeWaitMs)) decoder_.Timeout(keys_);
    } else {
      Fill(-1);
    }
  }
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace dz
