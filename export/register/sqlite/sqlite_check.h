// --check of an SQLite archive: every page read and its checksum verified,
// and, where checksums fail, pages that another SQLite program rewrote
// (whole, their checksums stale) told from damage.
#pragma once
#include <sqlite3.h>

#include <string>

namespace dz::kex {

// --check: opens the archive at `path` read-only and checks every page.  True
// when it is whole; `report` says what was found and what to do, or
// (`opened` false) why it cannot be opened.
bool CheckSqliteArchive(const std::string& path, bool& opened, std::string& report);

// Whether the checksums that fail in the archive at `path` are only stale:
// its first page fails (another SQLite program rewrites it with every
// commit) and every page reads whole without the checksums.
bool StaleChecksums(const std::string& path);

// The archive at `path` opened read-only with its checksums not verified
// (for a copy that gives stale pages checksums anew).  Null with the reason.
sqlite3* OpenUnverified(const std::string& path, std::string& reason);

// What --check says of stale checksums, and what to do.
std::string StaleChecksumsReport(const std::string& path);

}  // namespace dz::kex
