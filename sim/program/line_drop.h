// A line that hangs up and comes back, as an adapter pulled and plugged in
// again: the device closes a moment after the hang-up is due (bytes already
// sent get time to be read), and a new one comes up a second later, perhaps
// under a new path, announced on standard output with the link moved to it.
#pragma once
#include <cstdint>
#include <string>

#include "byte_log.h"
#include "pty_device.h"

namespace dz::sim {

class LineDrop {
 public:
  LineDrop(PtyDevice& device, ByteLog& log, const std::string& linkPath)
      : device_(device), log_(log), linkPath_(linkPath) {}

  // The line drops a moment from `now`.
  void HangUpSoon(int64_t now);
  // A hang-up is due; until it has happened the instrument says nothing more.
  bool HangingUp() const { return hangupAt_ >= 0; }
  // Closes the device when the hang-up is due; true when it closed now.
  bool CloseIfDue(int64_t now);
  // Brings a hung-up device back when its second is over.  Returns false,
  // with the reason on standard error, when no new device could be opened.
  bool ReopenIfDue(int64_t now);
  // The next time either is due, or `wake` if that is sooner.
  int64_t NextDue(int64_t wake) const;

 private:
  PtyDevice& device_;
  ByteLog& log_;
  const std::string& linkPath_;  // empty: no link
  int64_t hangupAt_ = -1;        // when the line drops
  int64_t reopenAt_ = -1;        // after a hang-up: when the device comes back
};

}  // namespace dz::sim
