// The presenter for a desktop: each graphics screen in an SDL2 window scaled
// to fit the display.  Keys typed in the window (or on the terminal) end the
// wait, in the two-code form of the terminal; closing the window is Enter.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/graphics_presenter.h"
#include "surface/png_presenter.h"

namespace dz {

class SdlWindowPresenter : public GraphicsPresenter {
 public:
  // Connects to the display.  Null, with the reason, when there is none.
  static std::unique_ptr<SdlWindowPresenter> Open(Console& console, AtomicFileWriter& files,
                                                  std::string* reason);
  ~SdlWindowPresenter() override;
  SdlWindowPresenter(const SdlWindowPresenter&) = delete;
  SdlWindowPresenter& operator=(const SdlWindowPresenter&) = delete;

  // A window that cannot be made is reported on the console, and the
  // picture is saved as a PNG file instead.
  uint8_t ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                         Keyboard& terminal) override;
  void Hide() override;

 private:
  SdlWindowPresenter(Console& console, AtomicFileWriter& files);
  bool MakeWindow(const Framebuffer& screen, std::string* reason);
  // Draws `screen` into the window at its present size, kept in proportion.
  void Draw(const Framebuffer& screen);

  Console& console_;
  PngPresenter fallback_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;  // 32-bit picture at the window's size
};

}  // namespace dz
