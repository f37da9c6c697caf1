#include "input/key_reader.h"

namespace dz {
namespace {

uint8_t UpperCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

}  // namespace

void ReadKeyUpper(Program& p) {
  ReadTypedKeyUpper(p);
}

bool ReadTypedKeyUpper(Program& p) {
  // An extended key arrives as 0 and then its scan code: the 0 is skipped, so
  // the key is stored as the character whose code is the scan code.
  bool extended = false;
  for (;;) {
    p.shell.LastKey = UpperCase(p.svc.keyboard.WaitKey());
    if (p.shell.LastKey != 0) return !extended;
    extended = true;
  }
}

void EchoKeyCharacter(Program& p, uint8_t key) {
  if (key >= 0x20 && key < 0x7F) p.console().Write(std::string(1, static_cast<char>(key)));
}

void EchoKey(Program& p) {
  EchoKeyCharacter(p, p.shell.LastKey);
  p.console().WriteLine();
}

int16_t ReadHexByte(Program& p) {
  // Keys are not checked: a key that is no hexadecimal digit still gives a
  // value by the same rule, so callers see values outside 0..255.
  ReadKeyUpper(p);
  EchoKeyCharacter(p, p.shell.LastKey);
  int16_t high = static_cast<int16_t>(p.shell.LastKey - 48);
  if (high > 9) high = static_cast<int16_t>(high - 7);
  ReadKeyUpper(p);
  EchoKeyCharacter(p, p.shell.LastKey);
  int16_t result = static_cast<int16_t>(high * 16 + (p.shell.LastKey - 48));
  if (p.shell.LastKey > '9') result = static_cast<int16_t>(result - 7);
  return result;
}

}  // namespace dz
