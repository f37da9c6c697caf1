// Keys as the PC keyboard delivered them: a character, or 0 followed by the
// scan code of an extended key (Down arrow: 0, 0x50).
#pragma once
#include <cstdint>

namespace dz {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is pending.  Never waits, never takes the key.
  virtual bool KeyWaiting() = 0;
  // Waits for a key and takes it; an extended key gives 0, then its scan code.
  virtual uint8_t WaitKey() = 0;
  // Puts a key in front of the pending ones, for the next WaitKey (a graphics
  // window's extended key leaves its scan code there).
  virtual void Unread(uint8_t key) = 0;
};

}  // namespace dz
