// The line of a read-out that no operator watches: the instrument falling
// silent stands in for the key that ends a wait in the menus.  It sits between
// the link and the real port and keyboard, notes when the last byte went
// either way, and tells the link a key is waiting once the line has been
// silent for longer than the step allows.  The operator's own keys are kept
// here, out of the link's reach: only ESC counts, and it ends the wait too.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/port_service.h"

namespace dz {

class UnattendedLine : public PortService, public Keyboard {
 public:
  // `keys` may be null: no keyboard at all (a script's read-out).
  UnattendedLine(PortService& port, Keyboard* keys, Clock& clock);

  // Starts a step: the line may be silent up to `silenceMs` in any one wait
  // before that wait ends as if a key had been pressed.
  void Arm(int silenceMs);
  // A wait of this step ended on silence or on ESC.
  bool Stopped() const { return stopped_; }
  // ESC was pressed (at any time since the start).
  bool EscPressed() const { return escPressed_; }
  // Looks at the keyboard without waiting: true once ESC has been pressed.
  bool PollEsc();

  PortStatus Init(int16_t port, uint8_t params) override;
  PortStatus Send(int16_t port, uint8_t byte) override;
  ReceiveAttempt Receive(int16_t port) override;

  bool KeyWaiting() override;
  // The key of a stopped wait, when the link takes it; waits (without
  // spinning) until the line has been silent long enough if none is there.
  uint8_t WaitKey() override;
  void Unread(uint8_t) override {}

  // What WaitKey gives for a stopped wait.
  static constexpr uint8_t kStopKey = 27;

 private:
  void NoteActivity();

  PortService& port_;
  Keyboard* keys_;
  Clock& clock_;
  int silenceMs_ = 2000;
  int64_t lastActivity_ = 0;
  bool stopped_ = false;
  bool escPressed_ = false;
};

}  // namespace dz
