// The graphics library the graphics screens are drawn with: the SVGA16
// driver and its mode table, a 16-colour framebuffer with clipping, pixels,
// styled lines and 8x8 text, and the wait for a key while the picture shows.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics_presenter.h"
#include "platform/keyboard.h"
#include "surface/framebuffer.h"

namespace dz {

// Results of GraphResult.
namespace gr {
constexpr int16_t kOk = 0;
constexpr int16_t kNoInitGraph = -1;    // an operation that needs open graphics
constexpr int16_t kNotDetected = -2;    // no display to open graphics on
constexpr int16_t kFileNotFound = -3;   // driver installed but never registered
constexpr int16_t kInvalidDriver = -4;  // unknown driver number or image
constexpr int16_t kInvalidMode = -10;   // mode not in the driver's table
}  // namespace gr

struct GraphicsMode {
  int16_t width;
  int16_t height;
};

// What RegisterBGIdriver takes: a driver's name and its mode table.
struct GraphicsDriverImage {
  std::string_view name;
  std::vector<GraphicsMode> modes;
};

// The 16-colour driver "SVGA16": modes 0 to 6, 320x200 up to 1280x1024.
const GraphicsDriverImage& Svga16DriverImage();

// Line styles of SetLineStyle.
namespace line_style {
constexpr int16_t kSolid = 0;
constexpr int16_t kDotted = 1;
constexpr int16_t kCenter = 2;
constexpr int16_t kDashed = 3;
constexpr int16_t kUserBits = 4;  // the caller's 16-bit pattern
}  // namespace line_style

class GraphicsLibrary {
 public:
  // `presenter` shows the pictures; null makes a library without a driver:
  // registration fails and graphics never opens.
  explicit GraphicsLibrary(std::unique_ptr<GraphicsPresenter> presenter);
  ~GraphicsLibrary();
  GraphicsLibrary(const GraphicsLibrary&) = delete;
  GraphicsLibrary& operator=(const GraphicsLibrary&) = delete;

  // Enters a driver name in the driver table and returns its number
  // (the same number again for a name already entered).
  int16_t InstallUserDriver(std::string_view name);
  // Makes an installed driver usable from memory.  Returns its number, or a
  // negative result (gr::kInvalidDriver) when the image names no installed
  // driver or there is no display for any driver.
  int16_t RegisterBGIdriver(const GraphicsDriverImage& image);
  // Opens graphics in `mode` of driver `driver` with a black screen, colour
  // 15, solid lines and font 0.  On failure graphics stays closed, `driver`
  // receives the failure code and GraphResult returns it.
  void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
  // The result of the last operation that can fail; reading it resets it to 0.
  int16_t GraphResult();
  int16_t GetGraphMode() const { return mode_; }
  // Switches the open driver to `mode`, clears the screen and resets colour,
  // line style and text style.  A mode the driver lacks leaves everything as
  // it was, with gr::kInvalidMode to read.
  void SetGraphMode(int16_t mode);
  // Largest coordinates of the current mode (of the last one after CloseGraph).
  int16_t GetMaxX() const { return static_cast<int16_t>(screen_.width - 1); }
  int16_t GetMaxY() const { return static_cast<int16_t>(screen_.height - 1); }
  // Back to the text screen; the picture goes away.
  void CloseGraph();

  void SetColor(int16_t colour);
  // Font 0 is the 8x8 bitmap font; size n draws every font pixel as n x n.
  // Only horizontal text is drawn; another direction is drawn horizontally.
  void SetTextStyle(int16_t font, int16_t direction, int16_t size);
  // Text in the current colour, top-left corner of the first cell at (x, y);
  // only the lit pixels of each glyph are drawn.
  void OutTextXY(int16_t x, int16_t y, std::string_view text);
  // One pixel in `colour` (0-15), whatever the current colour.
  void PutPixel(int16_t x, int16_t y, int16_t colour);
  // Style 4 takes `pattern`: pixel i of a line, counted from its start, is set
  // when bit (i mod 16) of the pattern is, so pattern 1 sets one pixel in
  // every 16, the first one included.  Lines are drawn one pixel thick.
  void SetLineStyle(int16_t style, uint16_t pattern, int16_t thickness);
  void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

  // Shows the picture through the presenter and waits for a key in the
  // two-code form (see GraphicsPresenter); with graphics closed, the key
  // comes from `terminal` alone.
  uint8_t WaitKey(Keyboard& terminal, const std::string& pictureName);

  bool IsOpen() const { return open_; }
  bool HasPresenter() const { return presenter_ != nullptr; }
  const Framebuffer& Screen() const { return screen_; }

 private:
  struct Driver {
    std::string name;
    bool registered = false;
    std::vector<GraphicsMode> modes;
  };
  static constexpr int16_t kFirstUserDriver = 10;

  const Driver* DriverOf(int16_t number) const;
  void ResetDrawingState();
  void Plot(int32_t x, int32_t y, uint8_t colour);
  bool NeedsOpen();

  std::unique_ptr<GraphicsPresenter> presenter_;
  std::vector<Driver> drivers_;
  Framebuffer screen_;
  bool open_ = false;
  int16_t driver_ = 0;
  int16_t mode_ = 0;
  int16_t result_ = gr::kOk;
  uint8_t colour_ = 15;
  uint16_t linePattern_ = 0xFFFF;
  int16_t textSize_ = 1;
};

}  // namespace dz
