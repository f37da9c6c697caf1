// Key reader and the number helpers of the program's texts: keys upper-cased
// into LastKey, hexadecimal bytes typed as two keys, hexadecimal and two-digit output.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// Waits for a key and stores it upper-cased in LastKey; an extended key is
// stored as the character whose code is its scan code.  No echo.
void ReadKeyUpper(Program& p);
// Writes LastKey after a prompt and ends the line.  A key that is no
// printable character (ESC, control keys, codes from 0x80) is not echoed, so
// no control byte reaches the terminal.
void EchoKey(Program& p);
// The echo of one key without the line end, by the same rule.
void EchoKeyCharacter(Program& p, uint8_t key);
// Two keys, each echoed (a key that is no printable character is not);
// signed 16-bit value by the digit rule (not validated).
int16_t ReadHexByte(Program& p);
// Two upper-case hexadecimal digits, to the console (never ReportFile).
std::string Hex2(uint8_t b);
void WriteHex2(Program& p, uint8_t b);
// Six hexadecimal digits of the low 24 bits, to the console.
void WriteHex6(Program& p, int32_t v);
// Decimal text, with a 0 in front of a single digit.
std::string TwoDigits(uint16_t n);

}  // namespace dz
