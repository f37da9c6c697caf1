// The serial port service the link is written against: initialise, send one
// byte, one receive attempt with a bounded time-out.  Port 0 is COM1, 1 is COM2.
#pragma once
#include <cstdint>
#include <string>

namespace dz {

struct PortStatus {
  uint8_t status = 0;  // 0 = done; anything else = failed
  std::string reason;  // the system's words for a failure, empty on success
};

struct ReceiveAttempt {
  uint8_t status = 0;  // 0 = a byte arrived and `data` holds it
  uint8_t data = 0;    // on failure: no received byte (the service says which value)
};

class PortService {
 public:
  virtual ~PortService() = default;
  // Opens (or reopens) the port with the given line parameter byte (0xE7 = 9600 8N2).
  virtual PortStatus Init(int16_t port, uint8_t params) = 0;
  virtual PortStatus Send(int16_t port, uint8_t byte) = 0;
  // One attempt: returns at the latest after the receive time-out.
  virtual ReceiveAttempt Receive(int16_t port) = 0;
};

}  // namespace dz
