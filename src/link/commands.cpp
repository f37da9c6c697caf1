#include "link/commands.h"

namespace dz {

bool HasWriteTrailer(uint8_t) { return false; }  // TODO: not built yet

bool NeedsWriteConfirm(uint8_t) { return false; }  // TODO: not built yet

void Connect(Program&) {  }  // TODO: not built yet

void Disconnect(Program&) {  }  // TODO: not built yet

void RestartInstrument(Program&) {  }  // TODO: not built yet

void ReadVersion(Program&) {  }  // TODO: not built yet

void ShowVersion(Program&) {  }  // TODO: not built yet

uint8_t GetRamByte(Program&,  uint8_t) { return 0; }  // TODO: not built yet

void SetRamByte(Program&,  uint8_t,  uint8_t) {  }  // TODO: not built yet

void ClearRamByte(Program&,  uint8_t) {  }  // TODO: not built yet

void EeEnduranceTest(Program&) {  }  // TODO: not built yet

void FillFF(Program&) {  }  // TODO: not built yet

}  // namespace dz
