// Turns the bytes a terminal sends for a key into the keys of the PC keyboard:
// a character, or 0 followed by the BIOS scan code of an extended key.  A pure
// state machine, fed one byte at a time or told that nothing came in time.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace dz {

class KeyDecoder {
 public:
  // One byte from the terminal; decoded keys are appended to `out`.
  void Feed(uint8_t byte, std::deque<uint8_t>& out);
  // Nothing came within the escape wait: a lone ESC is the ESC key, and a
  // sequence cut short is dropped.
  void Timeout(std::deque<uint8_t>& out);
  // True while an escape sequence (or a lone ESC) waits to be completed.
  bool Pending() const { return state_ != State::Idle; }

  // How long to wait after an ESC for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 30;

 private:
  enum class State { Idle, Escape, Csi, Ss3, LinuxFunction };
  void Finish(std::deque<uint8_t>& out, uint8_t final);

  State state_ = State::Idle;
  std::string params_;
};

}  // namespace dz
