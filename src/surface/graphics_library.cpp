/*
 * Keeps a table of graphics drivers and draws pixels, lines and text into a framebuffer in memory.
 * A driver is installed by name, registered with its mode table and then opened by InitGraph,
 * which sizes the framebuffer for the mode. Drawing only changes that memory; the presenter
 * receives the picture when WaitKey is called. Operations that need open graphics record an error
 * and do nothing while it is closed, and failures wait in one shared result until GraphResult
 * takes it.
 */
#include "surface/graphics_library.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "surface/bitmap_font.h"

namespace dz {

const GraphicsDriverImage& Svga16DriverImage() {
  static const GraphicsDriverImage kImage{
      "SVGA16",
      {{320, 200}, {640, 200}, {640, 350}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}};
  return kImage;
}

namespace {

// Bit patterns of the predefined line styles, bit 0 the first pixel.
uint16_t PatternOfStyle(int16_t style, uint16_t userPattern) {
  switch (style) {
    case line_style::kDotted:
      return 0x3333;  // two on, two off
    case line_style::kCenter:
      // Bits 0 to 10 are on, 11 and 12 off, 13 on, 14 and 15 off.
      return 0x27FF;  // long dash, gap, dot, gap
    case line_style::kDashed:
      return 0x00FF;  // eight on, eight off
    case line_style::kUserBits:
      return userPattern;
    // Solid, and also any style number not listed above.
    default:
      return 0xFFFF;
  }
}

}  // namespace

GraphicsLibrary::GraphicsLibrary(std::unique_ptr<GraphicsPresenter> presenter)
    : presenter_(std::move(presenter)) {}

GraphicsLibrary::~GraphicsLibrary() {
  // After CloseGraph the presenter has already been hidden, so only a library still open hides it
  // here.
  if (open_ && presenter_) presenter_->Hide();
}

int16_t GraphicsLibrary::InstallUserDriver(std::string_view name) {
  for (size_t i = 0; i < drivers_.size(); ++i) {
    // A driver's number is its table index plus 10: the first name gets 10, the second 11. Entries
    // are never removed, so a number stays valid as long as the library.
    if (drivers_[i].name == name) return static_cast<int16_t>(kFirstUserDriver + i);
  }
  drivers_.push_back(Driver{std::string(name), false, {}});
  return static_cast<int16_t>(kFirstUserDriver + drivers_.size() - 1);
}

int16_t GraphicsLibrary::RegisterBGIdriver(const GraphicsDriverImage& image) {
  if (!presenter_ || image.modes.empty()) {
    result_ = gr::kInvalidDriver;
    return result_;
  }
  for (size_t i = 0; i < drivers_.size(); ++i) {
    if (drivers_[i].name == image.name) {
      drivers_[i].registered = true;
      // The mode table is copied, so it does not depend on the image afterwards. Success leaves
      // the stored result as it was.
      drivers_[i].modes = image.modes;
      return static_cast<int16_t>(kFirstUserDriver + i);
    }
  }
  result_ = gr::kInvalidDriver;
  return result_;
}

const GraphicsLibrary::Driver* GraphicsLibrary::DriverOf(int16_t number) const {
  const int index = number - kFirstUserDriver;
  // Numbers below 10 end here too, among them the negative failure codes that InitGraph writes
  // into the caller's driver variable.
  if (index < 0 || index >= static_cast<int>(drivers_.size())) return nullptr;
  return &drivers_[static_cast<size_t>(index)];
}

void GraphicsLibrary::InitGraph(int16_t& driver, int16_t& mode, std::string_view) {
  // An open screen is closed before the arguments are checked, so a failed call leaves graphics
  // closed even if it was open before.
  if (open_) CloseGraph();
  const Driver* d = DriverOf(driver);
  int16_t failure = gr::kOk;
  if (!d) {
    failure = gr::kInvalidDriver;
  } else if (!d->registered) {
    failure = gr::kFileNotFound;  // nothing in memory, and no driver files here
  } else if (!presenter_) {
    failure = gr::kNotDetected;
  } else if (mode < 0 || mode >= static_cast<int16_t>(d->modes.size())) {
    failure = gr::kInvalidMode;
  }
  if (failure != gr::kOk) {
    result_ = failure;
    // The caller's driver number is overwritten, so it must be set again before another try; the
    // mode is left alone.
    driver = failure;
    return;
  }
  const GraphicsMode& m = d->modes[static_cast<size_t>(mode)];
  driver_ = driver;
  mode_ = mode;
  screen_.Reset(m.width, m.height);
  ResetDrawingState();
  open_ = true;
  result_ = gr::kOk;
}

int16_t GraphicsLibrary::GraphResult() {
  // Reading clears the result, so a caller that needs it twice must keep a copy.
  return std::exchange(result_, gr::kOk);
}

bool GraphicsLibrary::NeedsOpen() {
  if (open_) return true;
  result_ = gr::kNoInitGraph;
  return false;
}

void GraphicsLibrary::SetGraphMode(int16_t mode) {
  if (!NeedsOpen()) return;
  const Driver* d = DriverOf(driver_);
  if (!d || mode < 0 || mode >= static_cast<int16_t>(d->modes.size())) {
    result_ = gr::kInvalidMode;
    return;
  }
  const GraphicsMode& m = d->modes[static_cast<size_t>(mode)];
  mode_ = mode;
  screen_.Reset(m.width, m.height);
  ResetDrawingState();
}

void GraphicsLibrary::ResetDrawingState() {
  colour_ = 15;
  linePattern_ = 0xFFFF;
  textSize_ = 1;
}

void GraphicsLibrary::CloseGraph() {
  if (!open_) return;
  if (presenter_) presenter_->Hide();
  open_ = false;
  // The picture is gone with the graphics screen; the mode's size stays so
  // that GetMaxX and GetMaxY still answer.
  std::fill(screen_.pixels.begin(), screen_.pixels.end(), uint8_t{0});
}

void GraphicsLibrary::SetColor(int16_t colour) {
  if (!NeedsOpen()) return;
  // Only the low four bits count, which keeps the index inside the palette: 17 becomes 1.
  colour_ = static_cast<uint8_t>(colour & 0x0F);
}

void GraphicsLibrary::SetTextStyle(int16_t font, int16_t, int16_t size) {
  if (!NeedsOpen()) return;
  (void)font;  // font 0, the bitmap font, is the only one there is
  textSize_ = size < 1 ? int16_t{1} : (size > 10 ? int16_t{10} : size);
}

void GraphicsLibrary::Plot(int32_t x, int32_t y, uint8_t colour) {
  if (screen_.Contains(x, y)) screen_.Set(x, y, colour);
}

void GraphicsLibrary::OutTextXY(int16_t x, int16_t y, std::string_view text) {
  if (!NeedsOpen()) return;
  // At size 2 a cell is 16 pixels wide, so the third character starts 32 pixels right of x. The
  // 32-bit sum keeps long texts from wrapping around.
  const int32_t cell = 8 * textSize_;
  for (size_t i = 0; i < text.size(); ++i) {
    const int32_t left = x + static_cast<int32_t>(i) * cell;
    if (left >= screen_.width) break;  // this and every later cell is off to the right
    // Only cells wholly outside are skipped; one that is partly visible is drawn and Plot cuts off
    // the rest.
    if (left + cell <= 0 || y + cell <= 0 || y >= screen_.height) continue;
    const GlyphRows& rows = Glyph(static_cast<uint8_t>(text[i]));
    for (int32_t row = 0; row < 8; ++row) {
      for (int32_t col = 0; col < 8; ++col) {
        if (!(rows[static_cast<size_t>(row)] & (0x80 >> col))) continue;
        for (int32_t dy = 0; dy < textSize_; ++dy) {
          for (int32_t dx = 0; dx < textSize_; ++dx) {
            Plot(left + col * textSize_ + dx, y + row * textSize_ + dy, colour_);
          }
        }
      }
    }
  }
}

void GraphicsLibrary::PutPixel(int16_t x, int16_t y, int16_t colour) {
  if (!NeedsOpen()) return;
  Plot(x, y, static_cast<uint8_t>(colour & 0x0F));
}

void GraphicsLibrary::SetLineStyle(int16_t style, uint16_t pattern, int16_t) {
  if (!NeedsOpen()) return;
  linePattern_ = PatternOfStyle(style, pattern);
}

void GraphicsLibrary::Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!NeedsOpen()) return;
  // Bresenham over the whole line, clipped pixel by pixel, so that the style
  // pattern keeps its phase from the start point even where the start lies
  // off the screen.
  int32_t x = x1;
  int32_t y = y1;
  // With dy held negative, err weighs both axes in one number. From (0,0) to (4,2), dx is 4, dy is
  // -2 and err starts at 2; the pixels visited are (0,0), (1,1), (2,1), (3,2) and (4,2).
  const int32_t dx = std::abs(x2 - x);
  const int32_t dy = -std::abs(y2 - y);
  const int32_t sx = x < x2 ? 1 : -1;
  const int32_t sy = y < y2 ? 1 : -1;
  int32_t err = dx + dy;
  for (uint32_t i = 0;; ++i) {
    // The pattern advances per step and not per x, so steep lines are dashed like flat ones.
    if (linePattern_ & (1u << (i % 16))) Plot(x, y, colour_);
    // Testing after the plot lets a line whose ends coincide still draw its one pixel.
    if (x == x2 && y == y2) break;
    // Taken once, so that both tests below judge the same error; when both hold, the step is
    // diagonal.
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

uint8_t GraphicsLibrary::WaitKey(Keyboard& terminal, const std::string& pictureName) {
  // Without open graphics or a presenter there is no picture to show, so the name is not used.
  if (!open_ || !presenter_) return terminal.WaitKey();
  return presenter_->ShowAndWaitKey(screen_, pictureName, terminal);
}

}  // namespace dz
