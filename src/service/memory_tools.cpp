#include "service/memory_tools.h"

namespace dz {

void DumpEeImage(Program&) {  }  // TODO: not built yet

void DumpBothImages(Program&) {  }  // TODO: not built yet

void EditEeByte(Program&) {  }  // TODO: not built yet

void ShowRamByte(Program&) {  }  // TODO: not built yet

void EditRamByte(Program&) {  }  // TODO: not built yet

void DumpRam(Program&,  uint8_t,  uint8_t) {  }  // TODO: not built yet

}  // namespace dz
