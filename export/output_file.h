// Whole files in and out for the exporter: a file read into memory, and
// output to standard output or saved whole through the atomic file writer.
#pragma once
#include <string>

#include "platform/atomic_file.h"

namespace dz::kex {

// The bytes of the file at `path`.  False with the system's reason when it
// cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason);
// Writes `text` to standard output when `path` is empty, to a device or FIFO
// in place, else saves it as `path` (or the file a link at `path` names) with
// `files`, complete or not at all.  False with the system's reason when
// anything fails; an older file then stays as it was.
bool WriteOutput(AtomicFileWriter& files, const std::string& path, const std::string& text,
                 std::string& reason);

}  // namespace dz::kex
