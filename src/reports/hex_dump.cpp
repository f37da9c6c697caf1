#include "reports/hex_dump.h"

namespace dz {

void SaveHexDump(Program&) {  }  // TODO: not built yet

}  // namespace dz
