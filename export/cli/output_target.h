// Where -o may write.  An output never lands on the exporter's own inputs or
// its archive; a device, FIFO or socket is written in place (never renamed
// over); a symbolic link leads to the file it names, which is then replaced.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "export/readout/name_text.h"

namespace dz::kex {

// Console: Windows' CON, the console window, written as standard output is.
enum class OutputKind { File, Device, Console, Refused };

struct OutputTarget {
  OutputKind kind = OutputKind::File;
  std::string path;    // the file to replace or the device to write, after any links
  std::string reason;  // why it is refused
};

// What the -o name `path` leads to: a file to save atomically (missing or
// regular), a device to write directly, the console (Windows' CON), or
// something refused (a directory, a block device, a loop of links; on
// Windows a device name other than CON and NUL, a device name with an
// extension, a drive that does not exist, a network path out of reach).
OutputTarget ResolveOutput(const std::string& path);

// Empty when `output` may be written; otherwise why not: it has the name of a
// data file or an archive, or it is one of `inputs`, the archive or the
// archive's log files (the same file, or the same path before it exists).
std::string OutputClash(const std::string& output, const std::vector<std::string>& inputs,
                        const std::string& archive);

// The file of the SQLite archive `archive` that `path` names (followed through
// its links, or the same path before it exists): the archive itself, or its
// log, shared memory or journal (ARCHIVE-wal, -shm, -journal), which SQLite
// takes for its own and deletes or plays back.  Empty for any other path.
std::string ArchiveFileAt(const std::string& path, const std::string& archive);

}  // namespace dz::kex
