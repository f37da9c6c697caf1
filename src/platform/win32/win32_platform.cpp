// The tone and the graphics library on Windows (platform/tone_and_graphics.h):
// waveOut for the tone, a GDI window that falls back to PNG files.
#include <string>

#include "platform/tone_and_graphics.h"
#include "platform/win32/win32_tone.h"
#include "platform/win32/win32_window_presenter.h"
#include "surface/png_presenter.h"

namespace dz {

std::unique_ptr<Tone> MakeTone(const Settings& settings) {
  if (settings.sound) {
    std::string reason;
    if (auto tone = Win32Tone::Open(&reason)) return tone;
  }
  return std::make_unique<SilentTone>();
}

std::unique_ptr<GraphicsLibrary> MakeGraphicsLibrary(const Settings& settings, Console& console,
                                                     AtomicFileWriter& files) {
  switch (settings.graphics) {
    case GraphicsChoice::Window:
      return std::make_unique<GraphicsLibrary>(
          std::make_unique<Win32WindowPresenter>(console, files));
    case GraphicsChoice::Png:
      return std::make_unique<GraphicsLibrary>(std::make_unique<PngPresenter>(console, files));
    case GraphicsChoice::None:
      break;
  }
  return std::make_unique<GraphicsLibrary>(nullptr);
}

}  // namespace dz
