#include "link/port_access.h"

namespace dz {

void InitPort(Program&) {  }  // TODO: not built yet

void SendByte(Program&,  uint8_t) {  }  // TODO: not built yet

uint8_t ReceiveByte(Program&) { return 0; }  // TODO: not built yet

uint8_t ReceiveByteNoAck(Program&) { return 0; }  // TODO: not built yet

void SkipTwo(Program&) {  }  // TODO: not built yet

void FlushInput(Program&) {  }  // TODO: not built yet

}  // namespace dz
