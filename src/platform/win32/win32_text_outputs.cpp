#include "platform/win32/win32_text_outputs.h"

namespace dz {
namespace {

constexpr char kNoPrinting[] = "ispis na pisac jos nije podrzan u ovoj verziji za Windows";

}  // namespace

// Device names (LPT1:, \\.\...) are not told apart yet: every printer path is
// saved as a file.
bool Win32TextOutputs::IsSpecialFile(const std::string&) {
  return false;
}

std::unique_ptr<PrinterDevice> Win32TextOutputs::OpenDevice(const std::string&,
                                                            std::string& reason) {
  reason = kNoPrinting;
  return nullptr;
}

std::unique_ptr<PrintCommand> Win32TextOutputs::StartCommand(const std::string&,
                                                             std::string& reason) {
  reason = kNoPrinting;
  return nullptr;
}

}  // namespace dz
