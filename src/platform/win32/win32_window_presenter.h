// The presenter for the Windows desktop: each graphics screen in a GDI window
// scaled to fit the screen.  Keys typed in the window (or on the console) end
// the wait, in the two-code form of the terminal; the close button is Enter.
#pragma once
#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "input/window_keys.h"
#include "platform/console.h"
#include "platform/graphics_presenter.h"
#include "surface/png_presenter.h"

namespace dz {

class Win32WindowPresenter : public GraphicsPresenter {
 public:
  Win32WindowPresenter(Console& console, AtomicFileWriter& files);
  ~Win32WindowPresenter() override;
  Win32WindowPresenter(const Win32WindowPresenter&) = delete;
  Win32WindowPresenter& operator=(const Win32WindowPresenter&) = delete;

  // A window that cannot be made is reported on the console, and the
  // picture is saved as a PNG file instead.
  uint8_t ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                         Keyboard& terminal) override;
  void Hide() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  bool MakeWindow(const Framebuffer& screen, std::string* reason);
  void Paint();

  Console& console_;
  PngPresenter fallback_;
  HWND window_ = nullptr;
  const Framebuffer* screen_ = nullptr;  // the picture shown, while ShowAndWaitKey runs
  std::vector<uint32_t> canvas_;         // the picture at the window's size
  std::deque<PcKeyCodes> keys_;          // presses not handed on yet
  wchar_t highSurrogate_ = 0;
};

}  // namespace dz
