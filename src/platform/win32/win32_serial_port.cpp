#include "platform/win32/win32_serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/win32/win32_text.h"
#include "text/line_record.h"

namespace dz {
namespace {

constexpr uint8_t kFailed = 0x80;  // status of a failed attempt (time-out or line error)

std::string PortName(int16_t port) {
  return "COM" + std::to_string(port + 1);
}

// 9600 8N2, binary, no flow control in either direction, no character
// replacement; DTR and RTS stay on, as the POSIX driver leaves them, for
// adapters and instruments that draw their power or their "ready" from them.
bool ConfigureLine(HANDLE h, int timeoutMs) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return false;
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(h, &dcb)) return false;
  // A read returns as soon as one byte is there, or after the time-out with
  // none; a write of one byte gives up after the same time.
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = MAXDWORD;
  t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
  return SetCommTimeouts(h, &t) != 0;
}

void SleepRest(std::chrono::steady_clock::time_point start, int timeoutMs) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  if (spent < timeoutMs) Sleep(static_cast<DWORD>(timeoutMs - spent));
}

}  // namespace

std::wstring ComDeviceName(const std::string& name) {
  if (name.rfind("\\\\", 0) == 0) return Widen(name);
  return L"\\\\.\\" + Widen(name);
}

Win32SerialPortService::Win32SerialPortService(std::array<std::string, 2> names,
                                               int receiveTimeoutMs, LineTrace* trace)
    : timeoutMs_(receiveTimeoutMs), trace_(trace) {
  ports_[0].name = std::move(names[0]);
  ports_[1].name = std::move(names[1]);
}

Win32SerialPortService::~Win32SerialPortService() {
  for (Port& p : ports_) Drop(p);
}

Win32SerialPortService::Port* Win32SerialPortService::Select(int16_t port) {
  if (port < 0 || port > 1) return nullptr;
  return &ports_[static_cast<size_t>(port)];
}

void Win32SerialPortService::Drop(Port& port) {
  if (port.handle != INVALID_HANDLE_VALUE) CloseHandle(port.handle);
  port.handle = INVALID_HANDLE_VALUE;
}

PortStatus Win32SerialPortService::Init(int16_t number, uint8_t) {
  Port* port = Select(number);
  if (!port) return {kFailed, PortName(number) + ": no such port"};
  if (port->handle != INVALID_HANDLE_VALUE) {
    // Still there?  An adapter that was pulled fails every call; it is
    // opened again below.
    DWORD errors = 0;
    COMSTAT stat{};
    if (ClearCommError(port->handle, &errors, &stat)) return {};
    if (trace_) trace_->Event(number, "line lost");
    Drop(*port);
  }
  // No sharing: Windows opens a COM port for one program at a time.
  const HANDLE h = CreateFileW(ComDeviceName(port->name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    std::string reason = PortName(number) + " (" + port->name + "): " + SystemMessage(err);
    if (err == ERROR_ACCESS_DENIED) reason += " - another program may be using the port";
    if (trace_) trace_->Event(number, "open failed: " + reason);
    return {kFailed, reason};
  }
  if (!ConfigureLine(h, timeoutMs_)) {
    const std::string reason =
        PortName(number) + " (" + port->name + "): " + SystemMessage(GetLastError());
    CloseHandle(h);
    if (trace_) trace_->Event(number, "set-up failed: " + reason);
    return {kFailed, reason};
  }
  port->handle = h;
  if (trace_) trace_->Event(number, "open " + port->name);
  return {};
}

PortStatus Win32SerialPortService::Send(int16_t number, uint8_t byte) {
  Port* port = Select(number);
  if (!port || port->handle == INVALID_HANDLE_VALUE) return {kFailed, "port not open"};
  if (trace_) trace_->Byte(number, "TX", byte);
  DWORD written = 0;
  if (!WriteFile(port->handle, &byte, 1, &written, nullptr)) {
    const std::string reason = SystemMessage(GetLastError());
    if (trace_) trace_->Event(number, "line lost: " + reason);
    Drop(*port);
    return {kFailed, reason};
  }
  if (written != 1) return {kFailed, "send time-out"};
  return {};
}

ReceiveAttempt Win32SerialPortService::Receive(int16_t number) {
  Port* port = Select(number);
  const auto start = std::chrono::steady_clock::now();
  if (!port || port->handle == INVALID_HANDLE_VALUE) {
    Sleep(static_cast<DWORD>(timeoutMs_));  // no device: the attempt fails after its time-out
    return {kFailed, 0};
  }
  uint8_t b = 0;
  DWORD got = 0;
  if (ReadFile(port->handle, &b, 1, &got, nullptr)) {
    if (got == 1) {
      if (trace_) trace_->Byte(number, "RX", b);
      return {0, b};
    }
    // Nothing within the time-out.  A driver that comes back early without
    // a byte must not make the caller spin.
    SleepRest(start, timeoutMs_);
    return {kFailed, 0};
  }
  // The adapter was pulled or the line failed: closed, opened again by the
  // next Init (the main screen's next pass).
  if (trace_) trace_->Event(number, "line lost: " + SystemMessage(GetLastError()));
  Drop(*port);
  SleepRest(start, timeoutMs_);
  return {kFailed, 0};
}

Win32LineTrace::Win32LineTrace(const std::string& path, Console* console)
    : LineTrace(path, console) {
  file_ = _wfopen(Widen(path).c_str(), L"ab");
  if (file_) {
    Opened(true);
  } else {
    Opened(false, std::strerror(errno));
  }
}

Win32LineTrace::~Win32LineTrace() {
  CloseFile();
}

std::string Win32LineTrace::Stamp() {
  FILETIME utc{}, local{};
  GetSystemTimePreciseAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME t{};
  FileTimeToSystemTime(&local, &t);
  const long micro = static_cast<long>(
      (ULARGE_INTEGER{{local.dwLowDateTime, local.dwHighDateTime}}.QuadPart / 10) % 1000000);
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  return LineStamp(tm, micro);
}

bool Win32LineTrace::WriteWhole(const std::string& text, std::string& reason) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0)
    return true;
  reason = errno != 0 ? std::strerror(errno) : "written only in part";
  return false;
}

void Win32LineTrace::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace dz
