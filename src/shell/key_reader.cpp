#include "shell/key_reader.h"

namespace dz {

void ReadKeyUpper(Program&) {  }  // TODO: not built yet

int16_t ReadHexByte(Program&) { return 0; }  // TODO: not built yet

std::string Hex2(uint8_t) { return {}; }  // TODO: not built yet

void WriteHex2(Program&,  uint8_t) {  }  // TODO: not built yet

void WriteHex6(Program&,  int32_t) {  }  // TODO: not built yet

std::string TwoDigits(uint16_t) { return {}; }  // TODO: not built yet

}  // namespace dz
