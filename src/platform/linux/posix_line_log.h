// The line log on POSIX: appended with O_APPEND, forced to the disk with
// fsync, the folder synced too when the file was new.
#pragma once
#include "platform/line_log.h"

namespace dz {

class PosixLineLog : public LineLog {
 public:
  bool Append(const std::string& path, std::string_view bytes, std::string& reason) override;
};

}  // namespace dz
