// The words of every failed save, the same for reports, data files, hex dumps
// and pictures: the error with the target and the system's reason, then one
// line saying what was not written and whether an older file of that name stays.
#pragma once
#include <string>
#include <string_view>

#include "output/atomic_file.h"
#include "platform/console.h"

namespace dz {

// What failed, for the error line, at each step of a save of `name`.
std::string FileCannotOpen(const std::string& name);    // Begin
std::string FileWriteFailed(const std::string& name);   // Write
std::string FileCommitFailed(const std::string& name);  // Commit

// "  Greska: <what>: <reason>" in the error colour.
void ReportError(Console& console, const std::string& what, const std::string& reason);
// "  Datoteka <name> nije zapisana." and, where one stands, that the older
// file of that name is unchanged; in the error colour.
void ReportFileNotWritten(Console& console, const std::string& name, bool olderFileStays);
// "  Ispis na <printer> nije obavljen.", and the same about an older file
// when the printer is a file.
void ReportPrintNotDone(Console& console, const std::string& printer, bool olderFileStays);

// Saves `bytes` whole as `path`; a failure is reported in the words above,
// naming the file `name`.  False then, and nothing of the save is left.
bool SaveFileReported(Console& console, AtomicFileWriter& files, const std::string& path,
                      const std::string& name, std::string_view bytes);

}  // namespace dz
