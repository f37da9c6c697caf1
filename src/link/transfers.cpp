#include "link/transfers.h"

namespace dz {

void ReadEeImage(Program&) {  }  // TODO: not built yet

void ReadEeSpare(Program&) {  }  // TODO: not built yet

void WriteEeLow(Program&) {  }  // TODO: not built yet

void WriteEeHigh(Program&) {  }  // TODO: not built yet

void WriteEeSpare(Program&) {  }  // TODO: not built yet

}  // namespace dz
