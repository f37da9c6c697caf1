#include "link/event_download.h"

namespace dz {

void LoadEvents(Program&) {  }  // TODO: not built yet

}  // namespace dz
