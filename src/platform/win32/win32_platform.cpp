#include "platform/win32/win32_platform.h"

#include <string>

#include "platform/png_presenter.h"
#include "platform/win32/win32_tone.h"

namespace dz {

std::unique_ptr<Tone> MakeTone(const Settings& settings) {
  if (settings.sound) {
    std::string reason;
    if (auto tone = Win32Tone::Open(&reason)) return tone;
  }
  return std::make_unique<SilentTone>();
}

std::unique_ptr<GraphicsLibrary> MakeGraphicsLibrary(const Settings& settings, Console& console) {
  switch (settings.graphics) {
    case GraphicsChoice::Window:
      console.WriteLine(
          "DOZIMETAR_GRAPHICS=window: this Windows build has no graphics window yet; graphics "
          "screens are saved as PNG files");
      return std::make_unique<GraphicsLibrary>(std::make_unique<PngPresenter>(console));
    case GraphicsChoice::Png:
      return std::make_unique<GraphicsLibrary>(std::make_unique<PngPresenter>(console));
    case GraphicsChoice::None:
      break;
  }
  return std::make_unique<GraphicsLibrary>(nullptr);
}

}  // namespace dz
