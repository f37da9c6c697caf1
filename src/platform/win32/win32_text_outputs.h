// The text channel's outputs on Windows: files through the Windows atomic
// writer; printers as devices (LPT1, \\.\...), print commands run with
// cmd.exe and fed through a pipe, and printers of the Windows spooler:
// "printer" is the default printer, "printer:NAME" the one of that name.
#pragma once
#include <memory>
#include <string>

#include "platform/text_outputs.h"
#include "platform/win32/win32_atomic_file.h"

namespace dz {

// The printer of the spooler that `target` names: true with `name` empty for
// "printer" (the default printer), or the name after "printer:".
bool SpoolerPrinterName(const std::string& target, std::string& name);

// MoveFileExW without MOVEFILE_REPLACE_EXISTING: fails where `to` exists.
bool Win32RenameNoReplace(const std::string& from, const std::string& to, std::string& reason);

class Win32TextOutputs : public TextOutputs {
 public:
  AtomicFileWriter& Files() override { return files_; }
  OlderFiles& Older() override { return older_; }
  // Device names (LPT1, PRN, \\.\...) and spooler printers.
  bool IsSpecialFile(const std::string& path) override;
  // A device written directly, or a spooler printer, which takes the text
  // as one document of the TEXT data type.
  std::unique_ptr<PrinterDevice> OpenDevice(const std::string& path, std::string& reason) override;
  // Runs `command` with cmd.exe /c; its output and errors go to a
  // temporary file that is shown when it has finished.
  std::unique_ptr<PrintCommand> StartCommand(const std::string& command,
                                             std::string& reason) override;

 private:
  Win32AtomicFileWriter files_;
  FileSystemOlderFiles older_{&Win32RenameNoReplace};
};

}  // namespace dz
