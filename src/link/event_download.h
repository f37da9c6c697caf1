// Download of the instrument's event log into EventLog.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// Downloads the event log.  A key ends it at once with "transfer aborted",
// keeping the records received whole; beyond 4064 records the rest is read
// and summed but not kept.  After "  wrong chksum" what the line still brings
// of the reply is discarded.  The speaker is silent afterwards in every case.
// LogDownloaded holds only after "  transfer ok" with every record kept.
void LoadEvents(Program& p);

}  // namespace dz
