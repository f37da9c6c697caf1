// FuzzPort: the instrument's side of the serial line, played from a fuzz
// input, so a fuzzer can send the program any reply an instrument, a worn
// cable or an impatient operator could make.
//
// Every input byte is a byte the instrument sends, except the escape byte
// 0xF5, which takes the byte after it as an order:
//   F5 00     the byte F5 itself
//   F5 01     one receive attempt fails: the line is silent for a time-out
//   F5 02     the operator presses a key while the line is silent
//   F5 n b    (n >= 3) the byte b, (n - 2) x 16 times: a long reply in a few bytes
// When the input has run out the line stays silent and a key is waiting, as
// an operator would press one, so every wait of the program must end.  A wait
// that goes on regardless is a hang: the port stops the process with a message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/port_service.h"
#include "support/fakes.h"

namespace dz::test {

class FuzzPort : public PortService {
 public:
  static constexpr uint8_t kEscape = 0xF5;
  // The data byte of a failed attempt.
  static constexpr uint8_t kFailByte = 0x00;
  // The key the operator presses.
  static constexpr uint8_t kKey = ' ';

  FuzzPort(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  PortStatus Init(int16_t, uint8_t) override { return {}; }
  PortStatus Send(int16_t, uint8_t byte) override {
    sent.push_back(byte);
    return {};
  }
  ReceiveAttempt Receive(int16_t port) override;

  // The operator's keyboard: the program's, set once the program is built.
  FakeKeyboard* keyboard = nullptr;
  // Every byte a receive attempt delivered, in order.
  std::vector<uint8_t> delivered;
  // Every byte the program sent.
  std::vector<uint8_t> sent;

 private:
  ReceiveAttempt Silence();

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint8_t runByte_ = 0;
  int runLeft_ = 0;
  long long attemptsAfterEnd_ = 0;
};

}  // namespace dz::test
