// Whole files in and out for the exporter: a file read into memory, and
// output to standard output or saved whole through the atomic file writer.
#pragma once
#include <cstddef>
#include <string>

#include "output/atomic_file.h"

namespace dz::kex {

// The largest file read as a data file: a full memory of 4064 records and the
// summary make about 130 KB; 1 MiB leaves room for any line end or padding.
constexpr size_t kLargestDataFile = 1 << 20;
// The start of a file in which a data file's summary shows.
constexpr size_t kDataFileHead = 4096;

// The bytes of the regular file at `path`.  False with the reason when it
// cannot be read, is no regular file (a FIFO, a device: never waited for),
// is larger than kLargestDataFile, or is larger than kDataFileHead and does
// not begin as a data file.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason);
// Writes `text` to standard output when `path` is empty, to a device or FIFO
// in place, else saves it as `path` (or the file a link at `path` names) with
// `files`, complete or not at all.  False with the system's reason when
// anything fails; an older file then stays as it was.
bool WriteOutput(AtomicFileWriter& files, const std::string& path, const std::string& text,
                 std::string& reason);
// The same, with a failure told in `messages` as the exporter's error line
// naming the output ("standard output" when `path` is empty).
bool WriteOutputReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                         std::string& messages);

}  // namespace dz::kex
