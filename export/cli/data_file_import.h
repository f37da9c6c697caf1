// The import of one data file into the archive for a program that files each
// read-out as it saves it (the read-out station of dozimetar): the archive (an
// SQLite file or a PostgreSQL register) is opened, the file imported as
// `dozimetar-export --archive` imports it, and the archive closed again, so
// another desk may import between two read-outs.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace dz::kex {

// True when the read-out of `dataFile` is in the archive at `archivePath`
// (added now, or there already from an earlier import).  Otherwise `why` says
// why not; the archive is then as it was, and the file is never touched.
// `onWait` is called once when another import holds the archive for more than
// a second (the import then waits for it).  `warnings`, when given, receives
// the import's warnings about the file (a saturated counter, records missing,
// implausible times), one text each.
bool ImportDataFile(const std::string& archivePath, const std::string& dataFile,
                    const std::function<void()>& onWait, std::string& why,
                    std::vector<std::string>* warnings = nullptr);

}  // namespace dz::kex
