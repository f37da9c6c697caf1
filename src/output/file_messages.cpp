/*
 * Builds the console wording for failed saves and runs a whole save with it. SaveFileReported
 * takes Begin, Write and Commit in order, and the first step to fail picks the phrase for the
 * error line.
 */
#include "output/file_messages.h"

#include "output/output_texts.h"

namespace dz {

std::string FileCannotOpen(const std::string& name) {
  return output_texts::kFile + name + output_texts::kCannotOpen;
}
std::string FileWriteFailed(const std::string& name) {
  return output_texts::kWritingFile + name + output_texts::kFailed;
}
std::string FileCommitFailed(const std::string& name) {
  return output_texts::kClosingFile + name + output_texts::kFailed;
}

void ReportError(Console& console, const std::string& what, const std::string& reason) {
  console.WriteErrorLine(output_texts::kError + what + ": " + reason);
}

void ReportFileNotWritten(Console& console, const std::string& name, bool olderFileStays) {
  console.WriteErrorLine(output_texts::kFileLine + name + output_texts::kNotWritten +
                         (olderFileStays ? output_texts::kOlderFileStays : ""));
}

void ReportPrintNotDone(Console& console, const std::string& printer, bool olderFileStays) {
  console.WriteErrorLine(output_texts::kPrintOn + printer + output_texts::kNotDone +
                         (olderFileStays ? output_texts::kOlderFileStays : ""));
}

bool SaveFileReported(Console& console, AtomicFileWriter& files, const std::string& path,
                      const std::string& name, std::string_view bytes) {
  // One record serves all three steps: Begin already notes in it whether an older file exists, so
  // a later failure in Write can still report that.
  FileFailure failure;
  std::string what;
  // Owned here, so returning after a failed step destroys the save, and its temporary file goes
  // with it.
  const std::unique_ptr<AtomicFile> file = files.Begin(path, failure);
  if (!file) {
    // `path` is what gets opened; messages show only `name`.
    what = FileCannotOpen(name);
  } else if (!file->Write(bytes, failure)) {
    what = FileWriteFailed(name);
  } else if (!file->Commit(failure)) {
    what = FileCommitFailed(name);
  } else {
    return true;
  }
  ReportError(console, what, failure.reason);
  ReportFileNotWritten(console, name, failure.olderFileStays);
  return false;
}

}  // namespace dz
