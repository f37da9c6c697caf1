/*
 * Words the failures of saves and prints, and runs a save that reports its own failure.
 * SaveFileReported picks the text for the step that failed, then passes it to ReportError and
 * ReportFileNotWritten. They write two lines to the console, the reason first and the consequence
 * second.
 */
#include "output/file_messages.h"

namespace dz {
namespace {

// Begins with a space because it is appended to a finished sentence on the same line.
constexpr char kOlderFileStays[] = " Prijasnja datoteka tog imena ostaje nepromijenjena.";

}  // namespace

std::string FileCannotOpen(const std::string& name) {
  return "datoteka " + name + " se ne moze otvoriti";
}
std::string FileWriteFailed(const std::string& name) {
  return "pisanje datoteke " + name + " nije uspjelo";
}
std::string FileCommitFailed(const std::string& name) {
  return "zatvaranje datoteke " + name + " nije uspjelo";
}

void ReportError(Console& console, const std::string& what, const std::string& reason) {
  console.WriteErrorLine("  Greska: " + what + ": " + reason);
}

void ReportFileNotWritten(Console& console, const std::string& name, bool olderFileStays) {
  console.WriteErrorLine("  Datoteka " + name + " nije zapisana." +
                         (olderFileStays ? kOlderFileStays : ""));
}

void ReportPrintNotDone(Console& console, const std::string& printer, bool olderFileStays) {
  console.WriteErrorLine("  Ispis na " + printer + " nije obavljen." +
                         (olderFileStays ? kOlderFileStays : ""));
}

bool SaveFileReported(Console& console, AtomicFileWriter& files, const std::string& path,
                      const std::string& name, std::string_view bytes) {
  FileFailure failure;
  std::string what;
  // Lives until the function returns, so both messages are out before a failed save is destroyed.
  const std::unique_ptr<AtomicFile> file = files.Begin(path, failure);
  if (!file) {
    what = FileCannotOpen(name);
  } else if (!file->Write(bytes, failure)) {
    what = FileWriteFailed(name);
  } else if (!file->Commit(failure)) {
    what = FileCommitFailed(name);
  } else {
    // Success returns before the two reports, so it prints nothing.
    return true;
  }
  ReportError(console, what, failure.reason);
  ReportFileNotWritten(console, name, failure.olderFileStays);
  return false;
}

}  // namespace dz
