/*
 * Shows a picture by saving it: the screen is encoded to PNG in memory, handed to the file writer
 * in one piece, and then a terminal key is awaited. A failed encoding never reaches the writer.
 * Success and failure both end in the same prompt and wait, so the caller gets a key either way.
 */
#include "surface/png_presenter.h"

#include <utility>

#include "output/file_messages.h"
#include "surface/png_encoder.h"

namespace dz {

// Console and writer are held by reference and must outlive the presenter.
PngPresenter::PngPresenter(Console& console, AtomicFileWriter& files, std::string directory)
    : console_(console), files_(files), directory_(std::move(directory)) {}

uint8_t PngPresenter::ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                                     Keyboard& terminal) {
  console_.SetTextAttribute(kTextNormal);
  console_.WriteLine();
  console_.WriteLine("  SAVING: " + pictureName);
  // The directory goes into the path alone; messages keep the bare picture name.
  std::string path = pictureName;
  if (!directory_.empty()) path = directory_ + "/" + pictureName;
  std::vector<uint8_t> bytes;
  std::string reason;
  bool saved = false;
  if (EncodePng(screen, bytes, &reason)) {
    // The view carries its length because PNG data contains zero bytes, and it borrows from bytes,
    // which must stay unchanged until the save returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    saved = SaveFileReported(console_, files_, path, pictureName, text);
  } else {
    ReportError(console_, FileWriteFailed(pictureName), reason);
    ReportFileNotWritten(console_, pictureName, false);
  }
  if (!saved) console_.SetTextAttribute(kTextNormal);
  // The picture carries "Press any key"; here, where no picture is seen,
  // the terminal says it instead.
  console_.WriteLine("Press any key");
  return terminal.WaitKey();
}

}  // namespace dz
