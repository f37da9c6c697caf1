// The instrument's short commands and the connect handshake.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

bool HasWriteTrailer(uint8_t firmware);
bool NeedsWriteConfirm(uint8_t firmware);

void Connect(Program& p);
void Disconnect(Program& p);
void RestartInstrument(Program& p);
void ReadVersion(Program& p);
void ShowVersion(Program& p);
uint8_t GetRamByte(Program& p, uint8_t address);
void SetRamByte(Program& p, uint8_t value, uint8_t address);
void ClearRamByte(Program& p, uint8_t address);
void EeEnduranceTest(Program& p);
void FillFF(Program& p);

}  // namespace dz
