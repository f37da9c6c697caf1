// The line log on Windows: written at the end of the file and
// forced to the disk with FlushFileBuffers.
#pragma once
#include "platform/line_log.h"

namespace dz {

class Win32LineLog : public LineLog {
 public:
  bool Append(const std::string& path, std::string_view bytes, std::string& reason) override;
};

}  // namespace dz
