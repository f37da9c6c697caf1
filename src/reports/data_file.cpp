#include "reports/data_file.h"

namespace dz {

void SaveDataFile(Program&) {  }  // TODO: not built yet

}  // namespace dz
