// The presenter for machines without a display: each graphics screen is
// saved as a PNG file in the working directory, announced on the console,
// and the key that closes it is read from the terminal.
#pragma once
#include <string>

#include "platform/console.h"
#include "platform/graphics_presenter.h"

namespace dz {

class PngPresenter : public GraphicsPresenter {
 public:
  // `directory`: where the pictures go, "" for the working directory.
  explicit PngPresenter(Console& console, std::string directory = {});
  // Writes "  SAVING: " and the name, saves the picture (a failure is written
  // on the console with the system's reason; an older file of that name is
  // then left as it was), then waits for a terminal key.
  uint8_t ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                         Keyboard& terminal) override;

 private:
  Console& console_;
  std::string directory_;
};

}  // namespace dz
