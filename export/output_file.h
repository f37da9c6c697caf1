// Whole files in and out for the exporter: a file read into memory, and
// output that replaces its file only once it has been written completely.
#pragma once
#include <string>

namespace dz::kex {

// The bytes of the file at `path`.  False with the system's reason when it
// cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason);
// Writes `text` to standard output when `path` is empty, else to a temporary
// file beside `path` that then replaces it.  False with the system's reason
// when anything fails; an older file at `path` then stays as it was.
bool WriteOutput(const std::string& path, const std::string& text, std::string& reason);

}  // namespace dz::kex
