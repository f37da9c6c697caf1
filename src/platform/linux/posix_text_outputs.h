// The text channel's outputs on POSIX: files through the atomic writer,
// printer devices opened without blocking, and print commands run with
// /bin/sh -c through posix_spawn, fed through a pipe with poll and time-outs.
#pragma once
#include <string>

#include "platform/text_outputs.h"

namespace dz {

// rename(2) that fails with EEXIST instead of replacing what stands at `to`.
bool PosixRenameNoReplace(const std::string& from, const std::string& to, std::string& reason);

class PosixTextOutputs : public TextOutputs {
 public:
  explicit PosixTextOutputs(AtomicFileWriter& files) : files_(files) {}
  AtomicFileWriter& Files() override { return files_; }
  OlderFiles& Older() override { return older_; }
  bool IsSpecialFile(const std::string& path) override;
  std::unique_ptr<PrinterDevice> OpenDevice(const std::string& path, std::string& reason) override;
  std::unique_ptr<PrintCommand> StartCommand(const std::string& command,
                                             std::string& reason) override;

 private:
  AtomicFileWriter& files_;
  FileSystemOlderFiles older_{&PosixRenameNoReplace};
};

}  // namespace dz
