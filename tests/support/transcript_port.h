// A PortService that passes every call on to another one and writes down the
// line as the program saw it: "> 6C" for a byte sent, "< 01" for a byte
// received.  Failed receive attempts are counted, not written down.
#pragma once
#include <cstdio>
#include <string>

#include "platform/port_service.h"

namespace dz::test {

class TranscriptPort : public PortService {
 public:
  explicit TranscriptPort(PortService& inner) : inner_(inner) {}

  PortStatus Init(int16_t port, uint8_t params) override { return inner_.Init(port, params); }
  PortStatus Send(int16_t port, uint8_t b) override {
    Note('>', b);
    return inner_.Send(port, b);
  }
  ReceiveAttempt Receive(int16_t port) override {
    const ReceiveAttempt a = inner_.Receive(port);
    if (a.status == 0) {
      Note('<', a.data);
    } else {
      ++failedAttempts;
    }
    return a;
  }

  // The line since the last Clear, e.g. "> 76 < 7E < 00 < 00".
  std::string line;
  int failedAttempts = 0;
  void Clear() {
    line.clear();
    failedAttempts = 0;
  }

 private:
  void Note(char direction, uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "%s%c %02X", line.empty() ? "" : " ", direction, b);
    line += text;
  }

  PortService& inner_;
};

}  // namespace dz::test
