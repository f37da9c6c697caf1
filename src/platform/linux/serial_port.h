// The serial port service on POSIX termios: COM1 and COM2 are device paths from
// the settings, opened raw at 9600 baud, 8 data bits, no parity, 2 stop bits.
#pragma once
#include <array>
#include <atomic>
#include <string>

#include "platform/port_service.h"
#include "platform/linux/line_trace.h"

namespace dz {

class SerialPortService : public PortService {
 public:
  // paths[0] is COM1, paths[1] COM2; trace may be null.
  SerialPortService(std::array<std::string, 2> paths, int receiveTimeoutMs, LineTrace* trace);
  ~SerialPortService() override;

  // Opens the port unless it is open and healthy, and holds it for this
  // program alone until it is closed.  A port that cannot be opened, that
  // another program holds, or that is no serial line (a file, the program's
  // own terminal) gives a failure status naming the device and why.
  PortStatus Init(int16_t port, uint8_t params) override;
  PortStatus Send(int16_t port, uint8_t byte) override;
  // Waits up to the receive time-out for one byte.  A failed attempt returns a
  // non-zero status with data byte 0; it never returns before the time-out
  // unless the line reported an error, so a caller's wait loop cannot spin.
  ReceiveAttempt Receive(int16_t port) override;
  // Gives the ports back at a way out of the program that runs no
  // destructors (exit, a signal that ends it).  Async-signal-safe.
  void ReleaseForExit();

 private:
  struct Port {
    std::string path;
    std::atomic<int> fd{-1};  // read by ReleaseForExit in a signal handler
  };
  Port* Select(int16_t port);
  void Drop(Port& port);  // the device vanished: closed, reopened by the next Init

  std::array<Port, 2> ports_;
  int timeoutMs_;
  LineTrace* trace_;
};

}  // namespace dz
