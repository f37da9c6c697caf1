/*
 * Picks the tone and the graphics output from the settings. When sound or a window cannot be
 * opened, a lesser substitute takes its place, so the caller gets a usable object on every path.
 */
#include "platform/linux/sdl_platform.h"

#include <string>

#include "platform/linux/sdl_tone.h"
#include "platform/linux/sdl_window_presenter.h"
#include "surface/png_presenter.h"

namespace dz {

std::unique_ptr<Tone> MakeTone(const Settings& settings) {
  if (settings.sound) {
    std::string reason;
    if (auto tone = SdlTone::Open(&reason)) return tone;
  }
  // Reached with sound switched off as well as when no device opens; that failure is not reported.
  return std::make_unique<SilentTone>();
}

std::unique_ptr<GraphicsLibrary> MakeGraphicsLibrary(const Settings& settings, Console& console,
                                                     AtomicFileWriter& files) {
  switch (settings.graphics) {
    case GraphicsChoice::Window: {
      std::string reason;
      // The display is tried now, so a missing one is reported before the first picture is drawn.
      if (auto window = SdlWindowPresenter::Open(console, files, &reason)) {
        return std::make_unique<GraphicsLibrary>(std::move(window));
      }
      console.WriteLine("DOZIMETAR_GRAPHICS=window: no display (" + reason +
                        "); graphics screens are saved as PNG files");
      return std::make_unique<GraphicsLibrary>(std::make_unique<PngPresenter>(console, files));
    }
    case GraphicsChoice::Png:
      return std::make_unique<GraphicsLibrary>(std::make_unique<PngPresenter>(console, files));
    case GraphicsChoice::None:
      break;
  }
  return std::make_unique<GraphicsLibrary>(nullptr);
}

}  // namespace dz
