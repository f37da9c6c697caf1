#include "export/readout/data_file_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "data/kex_file.h"
#include "platform/file_access.h"

namespace dz::kex {
namespace {

// What a file that is no regular file is, for the message.
std::string KindOfSpecial(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return std::strerror(EISDIR);
    case FileKind::Fifo:
      return "a FIFO, not a data file";
    case FileKind::CharacterDevice:
      return "a character device, not a data file";
    case FileKind::BlockDevice:
      return "a block device, not a data file";
    case FileKind::Socket:
      return "a socket, not a data file";
    default:
      return "not a regular file";
  }
}

// Opens a regular file for reading, never waiting (a FIFO with no writer
// would block the open).  Null with the reason otherwise; `size` is its size.
std::FILE* OpenRegularFile(const std::string& path, long long& size, std::string& reason) {
  FileKind kind = FileKind::Other;
  long long bytes = 0;
  std::FILE* f = OpenForReading(path, kind, bytes, reason);
  if (!f) return nullptr;
  if (kind != FileKind::Regular) {
    reason = KindOfSpecial(kind);
  } else if (bytes > static_cast<long long>(kLargestDataFile)) {
    reason = "larger than any data file can be (" + std::to_string(bytes) +
             " bytes; a full memory of 4064 records makes about 130 KB, and files over " +
             std::to_string(kLargestDataFile) + " bytes are not read)";
  } else {
    size = bytes;
    return f;
  }
  std::fclose(f);
  return nullptr;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  long long size = 0;
  std::FILE* f = OpenRegularFile(path, size, reason);
  if (!f) return false;
  bytes.reserve(static_cast<size_t>(size));
  char buffer[1 << 16];
  size_t n = 0;
  // Read up to one byte more than the limit: a file that grows meanwhile is
  // still not read without end.
  while (bytes.size() <= kLargestDataFile && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.append(buffer, n);
    // The summary comes first: a large file that does not begin like a data
    // file is not read to its end.
    if (bytes.size() >= kDataFileHead && bytes.size() - n < kDataFileHead &&
        std::string_view(bytes).substr(0, kDataFileHead).find(kex::kNumberLabel) ==
            std::string_view::npos) {
      std::fclose(f);
      reason = "no data file: its first lines are no read-out's summary";
      return false;
    }
  }
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    reason = std::strerror(error);
    return false;
  }
  if (bytes.size() > kLargestDataFile) {
    reason = "larger than any data file can be (it grew while it was read)";
    return false;
  }
  return true;
}

}  // namespace dz::kex
