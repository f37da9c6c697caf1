// Key reader of the operator's single keys: keys upper-cased into LastKey,
// their echo, and hexadecimal bytes typed as two keys.
#pragma once
#include <cstdint>

#include "program.h"

namespace dz {

// Waits for a key and stores it upper-cased in LastKey; an extended key is
// stored as the character whose code is its scan code.  No echo.
void ReadKeyUpper(Program& p);
// ReadKeyUpper, and true when the key was a character, false when it was an
// extended key.  Prompts that take typed characters tell the two apart, as
// scan codes spell letters and digits (F7 is 'A', F10 is 'D').
bool ReadTypedKeyUpper(Program& p);
// Writes LastKey after a prompt and ends the line.  A key that is no
// printable character (ESC, control keys, codes from 0x80) is not echoed, so
// no control byte reaches the terminal.
void EchoKey(Program& p);
// The echo of one key without the line end, by the same rule.
void EchoKeyCharacter(Program& p, uint8_t key);
// Two keys, each echoed (a key that is no printable character is not);
// signed 16-bit value by the digit rule (not validated).
int16_t ReadHexByte(Program& p);

}  // namespace dz
