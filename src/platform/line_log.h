// A log that grows by one line at a time and keeps every line it was given:
// each line is on the disk when the call returns, and a line that cannot be
// written whole leaves the log as it was.
#pragma once
#include <string>
#include <string_view>

namespace dz {

class LineLog {
 public:
  virtual ~LineLog() = default;
  // Appends `bytes` (a line with its line end) to the file at `path`, made when
  // missing, and forces it to the disk.  False with the system's reason.
  virtual bool Append(const std::string& path, std::string_view bytes, std::string& reason) = 0;
};

}  // namespace dz
