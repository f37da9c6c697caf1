// Reading an archive that cannot be read where it is without writing there:
// a copy of it in a folder of this process's own (removed with the
// connection), where SQLite may roll back a journal an interrupted import
// left, take in a write-ahead log, or bring an older schema up to date.  The
// archive and the files beside it are only read.
#pragma once
#include <memory>
#include <string>

#include "export/register/sqlite/sqlite_file.h"

namespace dz::kex {

enum class BesideArchive {
  Journal,  // ARCHIVE-journal: what an interrupted import had not committed
  Log,      // ARCHIVE-wal: the write-ahead log of the archive's older layout
};

// The archive at `path` and the file `beside` it, copied byte for byte (the
// file beside first, then the archive, again when either changed meanwhile)
// and opened read-write in the private folder.  Null with the reason.
std::unique_ptr<SqliteConnection> OpenPrivateCopy(const std::string& path, BesideArchive beside,
                                                  std::string& reason);

// The archive that `source` reads, brought from `schema` to this program's in
// a private copy (SQLite's backup of it, unless `source` is one already);
// `source` is closed.  Null with the reason.
std::unique_ptr<SqliteConnection> MigratedPrivateCopy(std::unique_ptr<SqliteConnection> source,
                                                      int schema, std::string& reason);

}  // namespace dz::kex
