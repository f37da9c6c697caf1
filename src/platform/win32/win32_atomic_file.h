// Saving files on Windows: a temporary file created exclusively beside the
// target, written, flushed to the disk, then moved over the target in one
// step with MoveFileExW (replace existing, write through).
#pragma once
#include <memory>
#include <string>

#include "output/atomic_file.h"

namespace dz {

class Win32AtomicFileWriter : public AtomicFileWriter {
 public:
  std::unique_ptr<AtomicFile> Begin(const std::string& path, FileFailure& failure) override;
};

}  // namespace dz
