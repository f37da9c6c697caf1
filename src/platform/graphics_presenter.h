// How a finished graphics screen reaches the operator: shown in a window or
// saved as a picture file.  Offers the GraphicsPresenter interface that the
// graphics library hands its framebuffer to while it waits for a key.
#pragma once
#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "surface/framebuffer.h"

namespace dz {

class GraphicsPresenter {
 public:
  virtual ~GraphicsPresenter() = default;
  // Shows `screen` and waits for a key.  Returns it in the two-code form of
  // the terminal: an extended key returns 0 and leaves its scan code in
  // `terminal` (Keyboard::Unread) for the next read.  `pictureName` is the
  // file name a presenter that saves pictures uses.  A presenter that cannot
  // show the picture says so on the console and still waits for the key.
  virtual uint8_t ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                                 Keyboard& terminal) = 0;
  // Graphics closed: whatever shows the picture goes away.
  virtual void Hide() {}
};

}  // namespace dz
