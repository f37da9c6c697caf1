// Download of the instrument's event log into EventLog.
#pragma once
#include <cstdint>
#include <string>

#include "link/link_result.h"
#include "program.h"

namespace dz {

// What a download brought.
struct EventDownload {
  // Ok (every record came and the sums agree), Aborted (a key), WrongSum.
  LinkOutcome outcome = LinkOutcome::Aborted;
  bool countReceived = false;  // the count came (the first two bytes)
  uint16_t announced = 0;      // records the instrument announced
  int kept = 0;                // records kept in EventLog (EventCount)
  // Every announced record came (the sum was then waited for).
  bool recordsComplete = false;
  int16_t localSum = 0;  // as LocalSum and RemoteSum after the download
  int16_t remoteSum = 0;
  // After a wrong sum, the rest of the reply was discarded and the line did
  // not fall silent.
  bool lineNoisyAfterSum = false;
  // The instrument announced more records than EventLog has room for.
  bool overRoom() const { return announced > kMaxEventRecords; }
};

namespace driver {

// Downloads the event log.  A key ends it at once (Aborted), keeping the
// records received whole; beyond 4064 records the rest is read and summed
// but not kept.  After a wrong sum what the line still brings of the reply is
// discarded.  LogDownloaded holds only when Ok with every record kept.  The
// count and each record are told to LinkEvents as they come.  Writes nothing.
EventDownload LoadEvents(Program& p);

}  // namespace driver
}  // namespace dz
