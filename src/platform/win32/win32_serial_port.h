// The serial port service on Windows: COM1 and COM2 are port names from the
// settings ("COM1", "COM7", or a full device name such as \\.\COM12), opened
// exclusively at 9600 baud, 8 data bits, no parity, 2 stop bits, no flow
// control, with DTR and RTS on.
#pragma once
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

#include "output/line_trace.h"
#include "platform/port_service.h"

namespace dz {

class Win32SerialPortService : public PortService {
 public:
  // names[0] is COM1, names[1] COM2; trace may be null.
  Win32SerialPortService(std::array<std::string, 2> names, int receiveTimeoutMs, LineTrace* trace);
  ~Win32SerialPortService() override;
  Win32SerialPortService(const Win32SerialPortService&) = delete;
  Win32SerialPortService& operator=(const Win32SerialPortService&) = delete;

  // Opens the port unless it is open and still there.  A port that cannot be
  // opened or set up gives a failure status naming it with the system's words.
  PortStatus Init(int16_t port, uint8_t params) override;
  PortStatus Send(int16_t port, uint8_t byte) override;
  // Waits up to the receive time-out for one byte.  A failed attempt returns
  // a non-zero status with data byte 0 and never comes back before the
  // time-out, so a caller's wait loop cannot spin; a port that vanished is
  // closed and opened again by the next Init.
  ReceiveAttempt Receive(int16_t port) override;

 private:
  struct Port {
    std::string name;
    HANDLE handle = INVALID_HANDLE_VALUE;
  };
  Port* Select(int16_t port);
  void Drop(Port& port);

  std::array<Port, 2> ports_;
  int timeoutMs_;
  LineTrace* trace_;
};

// The device name CreateFile opens for a port name: "COM7" -> "\\.\COM7";
// a name that already starts with two backslashes is kept.
std::wstring ComDeviceName(const std::string& name);

// Every byte on the line, both ways, time-stamped, one line each:
// "2026-12-22 09:05:03.123456 COM1 TX 61".
// DOZIMETAR_TRACE on Windows: the trace's file and the local time of its
// lines; what is written and when the trace ends is output/line_trace.h.
class Win32LineTrace : public LineTrace {
 public:
  explicit Win32LineTrace(const std::string& path, Console* console = nullptr);
  ~Win32LineTrace() override;

 private:
  std::string Stamp() override;
  bool WriteWhole(const std::string& text, std::string& reason) override;
  void CloseFile() override;

  FILE* file_ = nullptr;
};

}  // namespace dz
