// The text channel's outputs on Windows: files through the Windows atomic
// writer.  Printer devices and print commands are not reached from here yet:
// LPT1 and LPT2 report that printing is not available in this build.
#pragma once
#include "platform/text_outputs.h"
#include "platform/win32/win32_atomic_file.h"

namespace dz {

class Win32TextOutputs : public TextOutputs {
 public:
  AtomicFileWriter& Files() override { return files_; }
  bool IsSpecialFile(const std::string& path) override;
  std::unique_ptr<PrinterDevice> OpenDevice(const std::string& path, std::string& reason) override;
  std::unique_ptr<PrintCommand> StartCommand(const std::string& command,
                                             std::string& reason) override;

 private:
  Win32AtomicFileWriter files_;
};

}  // namespace dz
