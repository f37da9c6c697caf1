// The import of one data file into the archive for a program that files each
// read-out as it saves it (the read-out station of dozimetar): the archive (an
// SQLite file or a PostgreSQL register) is opened, the file imported as
// `dozimetar-export --archive` imports it, and the archive closed again, so
// another desk may import between two read-outs.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "export/register/import.h"

namespace dz::kex {

// Opens the archive as an import opens it, making an SQLite archive that is
// missing, and closes it again: true when imports can go into it.  Otherwise
// `why` says why not ("FILE: reason").  For a station before its first
// read-out.
// An SQLite archive on a network file system is refused unless
// `networkAllowed`, here and in ImportDataFile.
// `keepWaiting`, when given, is asked while another import holds the archive:
// false gives the wait up (the operator pressed ESC), here and in
// ImportDataFile.
bool PrepareArchive(const std::string& archivePath, const std::function<void()>& onWait,
                    std::string& why, bool networkAllowed = false,
                    const std::function<bool()>& keepWaiting = {});

// True when the read-out of `dataFile` (the bytes a read-out just saved, not
// read again from the disk) is in the archive at `archivePath`
// (added now, or there already from an earlier import).  Otherwise `why` says
// why not; the archive is then as it was, and the file is never touched.
// `onWait` is called once when another import holds the archive for more than
// a second (the import then waits for it).  `warnings`, when given, receives
// the import's warnings about the file (a saturated counter, records missing,
// implausible times), one text each.
// The wearer's dose in the archive once a read-out is in it: the local month
// and the year of the read-out.
struct WearerFigures {
  bool known = false;  // the archive answered
  double monthUsv = 0, yearUsv = 0;
  bool lowerBound = false;  // a saturated counter: at least these figures
};

// `figures`, when given, receives the read-out's wearer's figures after the
// import (unknown when the archive could not answer; the import stands).
bool ImportDataFile(const std::string& archivePath, const SavedBytes& dataFile,
                    const std::function<void()>& onWait, std::string& why,
                    std::vector<std::string>* warnings = nullptr, WearerFigures* figures = nullptr,
                    bool networkAllowed = false, const std::function<bool()>& keepWaiting = {});

}  // namespace dz::kex
