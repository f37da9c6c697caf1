#include "platform/png_presenter.h"

#include <utility>

#include "platform/png_file.h"

namespace dz {

PngPresenter::PngPresenter(Console& console, std::string directory)
    : console_(console), directory_(std::move(directory)) {}

uint8_t PngPresenter::ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                                     Keyboard& terminal) {
  console_.SetTextAttribute(7);
  console_.WriteLine();
  console_.WriteLine("  SAVING: " + pictureName);
  std::string path = pictureName;
  if (!directory_.empty()) path = directory_ + "/" + pictureName;
  std::string reason;
  if (!WritePng(screen, path, &reason)) {
    console_.WriteLine("  Greska pri pisanju " + pictureName + ": " + reason);
  }
  // The picture carries "Press any key"; here, where no picture is seen,
  // the terminal says it instead.
  console_.WriteLine("Press any key");
  return terminal.WaitKey();
}

}  // namespace dz
