#include "fuzz_port.h"

#include <cstdio>
#include <cstdlib>

namespace dz::test {
namespace {

// Receive attempts on a silent line with a key waiting before we call it a
// hang.  Far above anything a download of 65535 announced records needs even
// if every one of its bytes were a failed attempt (524,292).
constexpr long long kHangAttempts = 2'000'000;

}  // namespace

ReceiveAttempt FuzzPort::Silence() {
  if (keyboard->keys.empty()) keyboard->keys.push_back(kKey);
  if (++attemptsAfterEnd_ > kHangAttempts) {
    std::fprintf(stderr, "a wait went on with a key waiting and a silent line: hang\n");
    std::abort();
  }
  return {0x80, kFailByte};
}

ReceiveAttempt FuzzPort::Receive(int16_t) {
  for (;;) {
    if (runLeft_ > 0) {
      --runLeft_;
      delivered.push_back(runByte_);
      return {0, runByte_};
    }
    if (at_ >= size_) return Silence();
    const uint8_t b = data_[at_++];
    if (b != kEscape) {
      delivered.push_back(b);
      return {0, b};
    }
    if (at_ >= size_) return Silence();
    const uint8_t order = data_[at_++];
    switch (order) {
      case 0:
        delivered.push_back(kEscape);
        return {0, kEscape};
      case 1:
        return {0x80, kFailByte};
      case 2:
        keyboard->keys.push_back(kKey);
        return {0x80, kFailByte};
      default:
        if (at_ >= size_) return Silence();
        runByte_ = data_[at_++];
        runLeft_ = (order - 2) * 16;
        break;  // the run starts on the next turn of the loop
    }
  }
}

}  // namespace dz::test
