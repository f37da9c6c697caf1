// A data file read whole into memory, safely: only a regular file of a size
// a read-out can have, never waited for (a FIFO, a device), and one that does
// not begin as a data file is not read to its end.
#pragma once
#include <cstddef>
#include <string>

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

}  // namespace dz::kex
