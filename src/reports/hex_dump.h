// The event hex dump file (.HEX): the summary and the first 992 event slots,
// eight bytes a line in hexadecimal, whatever the last download filled.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

constexpr int kHexDumpSlots = 992;  // instrument addresses 0x0100 to 0x1FFF

// The dump line of slot i, without the line end.
std::string HexDumpLine(int i, const EventRecord& record);
// Writes the dated .HEX file.  A failure is reported on the console, the file
// is not written and an older file of the name stays as it was.
void SaveHexDump(Program& p);

}  // namespace dz
