// The import of one data file into the archive for a program that files each
// read-out as it saves it (the read-out station of dozimetar): the archive is
// opened, the file imported as `dozimetar-export --archive` imports it, and
// the archive closed again, so another desk may import between two read-outs.
#pragma once
#include <string>

namespace dz::kex {

// True when the read-out of `dataFile` is in the archive at `archivePath`
// (added now, or there already from an earlier import).  Otherwise `why` says
// why not; the archive is then as it was, and the file is never touched.
bool ImportDataFile(const std::string& archivePath, const std::string& dataFile, std::string& why);

}  // namespace dz::kex
