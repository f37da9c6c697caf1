// The presenter for machines without a display: each graphics screen is
// saved as a PNG file in the working directory, announced on the console,
// and the key that closes it is read from the terminal.
#pragma once
#include <string>

#include "output/atomic_file.h"
#include "platform/console.h"
#include "platform/graphics_presenter.h"

namespace dz {

class PngPresenter : public GraphicsPresenter {
 public:
  // `files` saves the pictures; `directory`: where they go, "" for the
  // working directory.
  PngPresenter(Console& console, AtomicFileWriter& files, std::string directory = {});
  // Writes "  SAVING: " and the name, saves the picture whole or not at all
  // (a failure is reported as for every other file: the name, the system's
  // reason, and that an older file of that name stays), then waits for a
  // terminal key.
  uint8_t ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                         Keyboard& terminal) override;

 private:
  Console& console_;
  AtomicFileWriter& files_;
  std::string directory_;
};

}  // namespace dz
