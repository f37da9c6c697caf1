// Memory inspection tools: image dumps and edits, RAM byte tools and dumps.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

void DumpEeImage(Program& p);
void DumpBothImages(Program& p);
void EditEeByte(Program& p);
void ShowRamByte(Program& p);
void EditRamByte(Program& p);
void DumpRam(Program& p, uint8_t first, uint8_t last);

}  // namespace dz
