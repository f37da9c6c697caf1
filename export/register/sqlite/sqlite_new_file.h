// New archive files: made under a temporary name beside where they belong,
// given room for a page checksum on every page before their first page is
// written (so SQLite's checksum VFS sums every page from the start), made
// durable, and only then put in place by one rename or link.
#pragma once
#include <sqlite3.h>

#include <string>

#include "platform/file_access.h"

namespace dz::kex {

// The checksum VFS of sqlite_file.h, by name.
inline constexpr const char* kChecksumVfs = "cksmvfs";

// A new, empty file ".BASE.TAG-XXXXXX.tmp" beside `path` (never one that
// stood there); its name in `temp`.  False with the reason.
bool NewFileBeside(const std::string& path, const char* tag, std::string& temp,
                   std::string& reason);

// Six random letters and digits, for a new file's name.
std::string RandomTag();

// The file `path` opened read-write (created when missing) through the
// checksum VFS.  Null with the
// reason.
sqlite3* OpenThroughChecksums(const std::string& path, std::string& reason);

// The file `path` opened read-only through the checksum VFS.  Null with the
// reason.
sqlite3* OpenReadOnlyThroughChecksums(const std::string& path, std::string& reason);

// Gives the empty database `db` checksummed pages and this program's
// application id: its first page is written with them, so every later page
// is summed.  False with the reason.
bool StartArchiveFile(sqlite3* db, std::string& reason);

// (The file's data on the disk: SyncFile of platform/file_access.h.)

// `temp` renamed to `path`, replacing what was there, and the new name on the
// disk.  False with the reason; `temp` is then still there.
bool RenameInPlace(const std::string& temp, const std::string& path, std::string& reason);

// `temp` given the name `path` unless a file has that name already (then that
// one stands).  False with the reason.
bool LinkInPlace(const std::string& temp, const std::string& path, std::string& reason);

// Removes `path` with the journal, log and shared memory SQLite may have left
// beside it.
void RemoveDatabaseFiles(const std::string& path);

// The file name as an SQLite URI with `parameters` ("mode=ro").
std::string FileUri(const std::string& path, const char* parameters);

}  // namespace dz::kex
