#include "link/port_access.h"

#include "link/link_events.h"

namespace dz {
namespace {

// 9600 baud (code 7 in bits 7..5), no parity, two stop bits, eight data bits.
constexpr uint8_t kLineParams = 0xE7;
constexpr uint8_t kAcknowledge = 0xFC;
constexpr int kSendPauseMs = 3;
// Discarding what the line delivers normally ends one receive time-out after
// the instrument's last byte; a line that keeps talking for this long is not
// finishing a reply (noise, or some other device on the port).
constexpr int kFlushLimitMs = 2000;

// One wait: receive attempts until a byte comes or a key is waiting.  The key
// stays in the keyboard buffer, so it becomes the next key of whatever reads
// the keyboard; every later wait then ends after its first failed attempt.
uint8_t WaitForByte(Program& p) {
  for (;;) {
    const ReceiveAttempt a = p.svc.port.Receive(p.link.ComPort);
    if (a.status == 0) return a.data;
    if (p.svc.keyboard.KeyWaiting()) {
      p.link.AbortFlag = true;
      p.link.ReplyCutShort = true;
      return a.data;  // the port service's byte of a failed attempt (0)
    }
  }
}

}  // namespace

bool InitPort(Program& p) {
  const PortStatus s = p.svc.port.Init(p.link.ComPort, kLineParams);
  p.link.LastPortError = s.status == 0 ? std::string() : s.reason;
  if (s.status != 0 && p.svc.linkEvents) p.svc.linkEvents->PortFailed(s.reason);
  return s.status == 0;
}

void SendByte(Program& p, uint8_t b) {
  p.svc.clock.Pause(kSendPauseMs);
  p.svc.port.Send(p.link.ComPort, b);  // a failed send is not noticed by the protocol
}

uint8_t ReceiveByte(Program& p) {
  const uint8_t b = WaitForByte(p);
  if (p.link.SafeModeActive) p.svc.port.Send(p.link.ComPort, kAcknowledge);
  return b;
}

uint8_t ReceiveByteNoAck(Program& p) {
  return WaitForByte(p);
}

void SkipTwo(Program& p) {
  ReceiveByte(p);
  ReceiveByte(p);
}

bool FlushInput(Program& p) {
  const bool noisy = DrainLine(p, kFlushLimitMs);
  if (noisy && p.svc.linkEvents) p.svc.linkEvents->LineNoisy();
  return noisy;
}

bool DrainLine(Program& p, int limitMs) {
  const int64_t start = p.svc.clock.Milliseconds();
  // A key typed ahead of the operation is the menu's next key; only a key
  // pressed during the flush cuts it short.
  const bool keyBefore = p.svc.keyboard.KeyWaiting();
  bool noisy = false;
  while (p.svc.port.Receive(p.link.ComPort).status == 0) {
    const bool keyNow = !keyBefore && p.svc.keyboard.KeyWaiting();
    if (keyNow || p.svc.clock.Milliseconds() - start >= limitMs) {
      noisy = true;
      break;
    }
  }
  p.link.ReplyCutShort = false;
  return noisy;
}

bool BeginCommand(Program& p) {
  if (p.link.ReplyCutShort && !p.svc.keyboard.KeyWaiting()) return FlushInput(p);
  return false;
}

}  // namespace dz
