/*
 * Sends finished output to the place a path names: WriteOutput picks the way by the kind of
 * target, and two thin layers above it add the error line and, for text, the pass through
 * VisibleText. A failure travels up as false with a reason.
 */
#include "export/cli/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/cli/output_target.h"
#include "export/cli/standard_stream.h"
#include "platform/file_access.h"
#include "text/utf8.h"

namespace dz::kex {

bool WriteOutput(AtomicFileWriter& files, const std::string& path, const std::string& text,
                 std::string& reason) {
  // A lone "-" means standard output too, so it must be caught before ResolveOutput could take it
  // for a file name.
  if (path.empty() || path == "-") {
    if (!WriteStandard(stdout, text)) {
      // errno is read at once, before another library call can change it.
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  const OutputTarget target = ResolveOutput(path);
  if (target.kind == OutputKind::Refused) {
    reason = target.reason;
    return false;
  }
  if (target.kind == OutputKind::Device) return WriteInPlace(target.path, text, reason);
  if (target.kind == OutputKind::Console) {
    if (WriteConsoleWindow(text)) return true;
    reason = std::strerror(errno);
    return false;
  }
  FileFailure failure;
  if (SaveFile(files, target.path, text, failure)) return true;
  reason = failure.reason;
  return false;
}

bool WriteOutputReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                         std::string& messages) {
  std::string reason;
  if (WriteOutput(files, path, text, reason)) return true;
  // Appended, so that messages collected earlier stay.
  messages += "dozimetar-export: " + (path.empty() ? std::string("standard output") : path) +
              ": cannot be written: " + reason + "\n";
  return false;
}

bool WriteTextReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                       std::string& messages) {
  return WriteOutputReported(files, path, VisibleText(text), messages);
}

}  // namespace dz::kex
