#include "station/unattended_line.h"

namespace dz {
namespace {

constexpr uint8_t kEsc = 27;
constexpr int kWaitKeyPollMs = 20;

}  // namespace

UnattendedLine::UnattendedLine(PortService& port, Keyboard* keys, Clock& clock)
    : port_(port), keys_(keys), clock_(clock) {
  NoteActivity();
}

void UnattendedLine::Arm(int silenceMs) {
  silenceMs_ = silenceMs;
  stopped_ = escPressed_;
  NoteActivity();
}

void UnattendedLine::NoteActivity() {
  lastActivity_ = clock_.Milliseconds();
}

bool UnattendedLine::PollEsc() {
  // Every key is taken here, so none of them reaches a menu or a prompt; an
  // extended key's scan code comes as a second key and is dropped too (it is
  // never 27 after a 0: those are the codes of Alt keys, not ESC).
  while (keys_ && keys_->KeyWaiting()) {
    const uint8_t key = keys_->WaitKey();
    if (key == 0) {
      if (keys_->KeyWaiting()) keys_->WaitKey();
      continue;
    }
    if (key == kEsc) escPressed_ = true;
  }
  return escPressed_;
}

PortStatus UnattendedLine::Init(int16_t port, uint8_t params) {
  return port_.Init(port, params);
}

PortStatus UnattendedLine::Send(int16_t port, uint8_t byte) {
  const PortStatus s = port_.Send(port, byte);
  NoteActivity();  // the answer is awaited from now on
  return s;
}

ReceiveAttempt UnattendedLine::Receive(int16_t port) {
  const ReceiveAttempt a = port_.Receive(port);
  if (a.status == 0) NoteActivity();
  return a;
}

bool UnattendedLine::KeyWaiting() {
  if (PollEsc()) stopped_ = true;
  if (!stopped_ && clock_.Milliseconds() - lastActivity_ > silenceMs_) stopped_ = true;
  return stopped_;
}

uint8_t UnattendedLine::WaitKey() {
  while (!KeyWaiting()) clock_.Pause(kWaitKeyPollMs);
  return kStopKey;
}

}  // namespace dz
