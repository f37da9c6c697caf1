#include "input/key_reader.h"

namespace dz {
namespace {

uint8_t UpperCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

}  // namespace

Key ReadKey(Program& p) {
  const uint8_t first = p.svc.keyboard.WaitKey();
  if (first != 0) return {UpperCase(first), false};
  return {p.svc.keyboard.WaitKey(), true};
}

void EchoKeyCharacter(Program& p, Key key) {
  if (key.extended) return;
  if (key.code >= 0x20 && key.code < 0x7F) {
    p.console().Write(std::string(1, static_cast<char>(key.code)));
  }
}

void EchoKey(Program& p, Key key) {
  EchoKeyCharacter(p, key);
  p.console().WriteLine();
}

HexKeys ReadHexByte(Program& p) {
  // Keys are not checked: a key that is no hexadecimal digit still gives a
  // value by the same rule, so callers see values outside 0..255.
  HexKeys h;
  const Key high = ReadKey(p);
  EchoKeyCharacter(p, high);
  int16_t digit = static_cast<int16_t>(high.code - 48);
  if (digit > 9) digit = static_cast<int16_t>(digit - 7);
  h.last = ReadKey(p);
  EchoKeyCharacter(p, h.last);
  h.value = static_cast<int16_t>(digit * 16 + (h.last.code - 48));
  if (h.last.code > '9') h.value = static_cast<int16_t>(h.value - 7);
  h.extended = high.extended || h.last.extended;
  return h;
}

}  // namespace dz
