// Memory inspection tools: hexadecimal dumps of EeImage and EeSpare, the
// configuration byte edit, and the instrument RAM byte read, write and dumps.
#pragma once
#include <cstdint>
#include <string>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// Row r (0..7) of a 128-byte image dump, ending CR LF: offset, colon, sixteen
// values each followed by two blanks, one more blank after the eighth.
std::string ImageDumpRow(const EeImage& image, int row);

void DumpEeImage(Program& p);
void DumpBothImages(Program& p);
// Reads an address and a value as two hexadecimal keys each.  An address with
// no byte in EeImage (130 and above) or keys that are no hexadecimal digits
// write nothing, which is said on the console.  Each returns the last key.
Key EditEeByte(Program& p);
// Reads an address (two keys, not checked: the low 8 bits are used) and shows
// the RAM byte there, or what GetRamByte returned for an aborted read.  An
// arrow or function key as either key asks for nothing, which is said.
Key ShowRamByte(Program& p);
// Reads an address and a value and sends them with SetRamByte at once.  Keys
// that are no hexadecimal digits send nothing, which is said on the console.
Key EditRamByte(Program& p);
// Shows RAM first..last, eight entries a line.  A key pressed during a read
// stops the dump after that entry; AbortFlag stays set and the key waits.
void DumpRam(Program& p, uint8_t first, uint8_t last);

}  // namespace dz
