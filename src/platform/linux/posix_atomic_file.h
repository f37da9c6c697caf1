// Saving files on POSIX: a temporary file created exclusively beside the
// target, written, synced, given the older file's mode and owner, renamed over
// the target, and the directory synced so that the rename survives a power cut.
#pragma once
#include <memory>
#include <string>

#include "output/atomic_file.h"
#include "platform/linux/file_system_calls.h"
#include "platform/linux/temp_file_registry.h"

namespace dz {

class PosixAtomicFileWriter : public AtomicFileWriter {
 public:
  // `registry` (may be null) learns the temporary names while a save runs, for
  // the signal handler; `calls` (null: the real ones) are the system calls.
  explicit PosixAtomicFileWriter(TempFileRegistry* registry = nullptr,
                                 FileSystemCalls* calls = nullptr);
  std::unique_ptr<AtomicFile> Begin(const std::string& path, FileFailure& failure) override;

 private:
  TempFileRegistry* registry_;
  FileSystemCalls defaultCalls_;
  FileSystemCalls& calls_;
};

}  // namespace dz
