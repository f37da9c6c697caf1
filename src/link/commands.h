// The instrument's short commands and the connect handshake.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// The connect handshake, on the port opened again first if it was lost.  A
// failed one writes "no connection" after taking one key (waiting for it if
// none is there) and leaves Connected false.  Either way the configuration
// image counts as unchecked until it is read again (ImageChecked), and the
// event log as not downloaded (LogDownloaded).
void Connect(Program& p);
void Disconnect(Program& p);
void RestartInstrument(Program& p);
void ReadVersion(Program& p);
void ShowVersion(Program& p);
// One RAM byte; while AbortFlag is set nothing is sent and 0 comes back.
uint8_t GetRamByte(Program& p, uint8_t address);
void SetRamByte(Program& p, uint8_t value, uint8_t address);
void ClearRamByte(Program& p, uint8_t address);
void EeEnduranceTest(Program& p);
void FillFF(Program& p);

}  // namespace dz
