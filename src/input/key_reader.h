// Key reader of the operator's single keys: a key upper-cased and returned
// whole (an extended key as its scan code, marked as such), its echo, and
// hexadecimal bytes typed as two keys.
#pragma once
#include <cstdint>

#include "program.h"

namespace dz {

// One key as the operator pressed it.  An arrow or function key arrives as 0
// and then its scan code; both are taken, and the key is marked extended,
// because scan codes spell letters and digits (Up is 'H', F10 is 'D', Shift+F7
// is 'Z'): no menu or prompt may take one for the character it spells.
struct Key {
  uint8_t code = 0;       // the character (upper-cased by ReadKey), or the scan code
  bool extended = false;  // an arrow or function key: code is its scan code
  // The character c, typed (never an extended key).
  bool Is(uint8_t c) const { return !extended && code == c; }
};

// Waits for a key and returns it whole, a letter upper-cased.  No echo.
Key ReadKey(Program& p);
// Writes the key after a prompt and ends the line.  A key that is no
// printable character (ESC, control keys, codes from 0x80, every extended
// key) is not echoed, so no control byte reaches the terminal.
void EchoKey(Program& p, Key key);
// The echo of one key without the line end, by the same rule.
void EchoKeyCharacter(Program& p, Key key);

// Two keys, each echoed by that rule.
struct HexKeys {
  int16_t value = 0;      // signed 16-bit value by the digit rule (not validated)
  bool extended = false;  // one of the keys was an extended key: no value at all
  Key last;               // the second key
};
HexKeys ReadHexByte(Program& p);

}  // namespace dz
