// DOZIMETAR_TRACE on POSIX: the trace's file, opened and written without
// blocking, and the local time of its lines.  What is written and when the
// trace ends is output/line_trace.h.
#pragma once
#include <string>

#include "output/line_trace.h"

namespace dz {

class PosixLineTrace : public LineTrace {
 public:
  // Opens `path` for appending.  A FIFO that nobody reads is refused at once
  // rather than waited for; ok() is then false and OpenFailure() says why.
  explicit PosixLineTrace(const std::string& path, Console* console = nullptr);
  ~PosixLineTrace() override;

 private:
  std::string Stamp() override;
  bool WriteWhole(const std::string& text, std::string& reason) override;
  void CloseFile() override;

  int fd_ = -1;
};

}  // namespace dz
