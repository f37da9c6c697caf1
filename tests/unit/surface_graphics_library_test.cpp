// The graphics library on its framebuffer: driver and modes, clipping, line
// styles, text, and what it does with graphics closed.
#include "surface/graphics_library.h"

#include <gtest/gtest.h>

#include <set>

#include "graphics_fixture.h"
#include "surface/bitmap_font.h"
#include "text/cp852.h"

namespace dz::test {
namespace {

// A library with graphics open in 640 x 480 (mode 3 of SVGA16).
struct OpenLibrary : ::testing::Test {
  // The steps go in the order the library needs: installing gives the driver its number,
  // registering hands over the image for an installed driver, and only then can InitGraph open
  // mode 3.
  OpenLibrary() : lib(std::make_unique<RecordingPresenter>()) {
    driver = lib.InstallUserDriver("SVGA16");
    lib.RegisterBGIdriver(Svga16DriverImage());
    int16_t mode = 3;
    lib.InitGraph(driver, mode, "");
  }
  const Framebuffer& S() const { return lib.Screen(); }
  // Scans the whole framebuffer, so an expected count also shows that no stray pixel of that
  // colour was set elsewhere.
  int Count(uint8_t colour) const {
    int n = 0;
    for (uint8_t v : S().pixels) n += v == colour;
    return n;
  }
  GraphicsLibrary lib;
  // The number given by InstallUserDriver. InitGraph takes it by reference and puts an error code
  // here when opening fails.
  int16_t driver = 0;
};

TEST(GraphicsDriver, InstallsRegistersAndOpens) {
  GraphicsLibrary lib(std::make_unique<RecordingPresenter>());
  const int16_t number = lib.InstallUserDriver("SVGA16");
  EXPECT_GE(number, 0);
  EXPECT_EQ(lib.InstallUserDriver("SVGA16"), number);  // the same driver again
  EXPECT_EQ(lib.RegisterBGIdriver(Svga16DriverImage()), number);
  int16_t driver = number;
  int16_t mode = 3;
  lib.InitGraph(driver, mode, "");
  EXPECT_EQ(lib.GraphResult(), gr::kOk);
  EXPECT_TRUE(lib.IsOpen());
  // A successful open leaves the driver number alone; only a failed one overwrites it.
  EXPECT_EQ(driver, number);
  EXPECT_EQ(lib.GetGraphMode(), 3);
  // The highest coordinate, not the width: 640 columns run from 0 to 639.
  EXPECT_EQ(lib.GetMaxX(), 639);
  EXPECT_EQ(lib.GetMaxY(), 479);
}

// Each case breaks one condition for opening and leaves the others met, so the expected code can
// be traced to that condition alone.
TEST(GraphicsDriver, FailedOpensLeaveTheCodeInTheDriverVariable) {
  struct Case {
    const char* what;
    bool presenter;
    bool registered;
    int16_t driverOffset;  // added to the installed number
    int16_t mode;
    int16_t expected;
  };
  const Case cases[] = {
      {"no display: registration fails", false, true, 0, 3, gr::kFileNotFound},
      {"installed, never registered", true, false, 0, 3, gr::kFileNotFound},
      {"unknown driver number", true, true, 5, 3, gr::kInvalidDriver},
      {"mode outside the table", true, true, 0, 7, gr::kInvalidMode},
      {"negative mode", true, true, 0, -1, gr::kInvalidMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null presenter stands for a machine without a display.
    GraphicsLibrary lib(c.presenter ? std::make_unique<RecordingPresenter>() : nullptr);
    int16_t driver = lib.InstallUserDriver("SVGA16");
    if (c.registered) {
      // Registration must fail exactly when there is no presenter: both sides of the comparison
      // are true or both are false.
      EXPECT_EQ(lib.RegisterBGIdriver(Svga16DriverImage()) < 0, !c.presenter);
    }
    driver = static_cast<int16_t>(driver + c.driverOffset);
    int16_t mode = c.mode;
    (void)lib.GraphResult();
    // The GraphResult call just above emptied the stored code, so what is read after this line
    // comes from InitGraph and not from a failed registration.
    lib.InitGraph(driver, mode, "");
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_EQ(driver, c.expected);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(lib.GraphResult(), c.expected);
    EXPECT_EQ(lib.GraphResult(), gr::kOk);  // reading the result resets it
  }
}

// An image alone is not enough: with no InstallUserDriver call before it there is no number to
// return, so the error code comes back instead.
TEST(GraphicsDriver, ImageOfAnUninstalledDriverIsRefused) {
  GraphicsLibrary lib(std::make_unique<RecordingPresenter>());
  EXPECT_EQ(lib.RegisterBGIdriver(Svga16DriverImage()), gr::kInvalidDriver);
}

TEST_F(OpenLibrary, ModeTableOfTheDriver) {
  const struct {
    int16_t mode;
    int16_t maxX, maxY;
  } modes[] = {{0, 319, 199}, {1, 639, 199},  {2, 639, 349},  {3, 639, 479},
               {4, 799, 599}, {5, 1023, 767}, {6, 1279, 1023}};
  for (const auto& m : modes) {
    lib.SetGraphMode(m.mode);
    EXPECT_EQ(lib.GraphResult(), gr::kOk);
    EXPECT_EQ(lib.GetGraphMode(), m.mode);
    EXPECT_EQ(lib.GetMaxX(), m.maxX);
    EXPECT_EQ(lib.GetMaxY(), m.maxY);
    // One byte is kept for each pixel, so mode 0 needs 320 * 200 = 64000 of them.
    EXPECT_EQ(S().pixels.size(), static_cast<size_t>((m.maxX + 1) * (m.maxY + 1)));
  }
}

TEST_F(OpenLibrary, SetGraphModeClearsAndResetsTheDrawingState) {
  lib.PutPixel(5, 5, 4);
  lib.SetColor(2);
  lib.SetLineStyle(line_style::kUserBits, 1, 1);
  lib.SetGraphMode(4);
  // All 480000 pixels being 0 shows both the new size and that the pixel set at 5, 5 is gone.
  EXPECT_EQ(Count(0), 800 * 600);
  // The line is 16 pixels long on purpose: had the user pattern survived, only one pixel would be
  // lit, and with colour 2 still set the count of 15 would be 0.
  lib.Line(0, 0, 15, 0);  // colour 15 and solid again
  EXPECT_EQ(Count(15), 16);
}

// A refused mode must be rejected before anything is resized or cleared, so the pixel set earlier
// is still there.
TEST_F(OpenLibrary, UnknownModeLeavesTheOpenModeAsItWas) {
  lib.PutPixel(5, 5, 4);
  lib.SetGraphMode(9);
  EXPECT_EQ(lib.GraphResult(), gr::kInvalidMode);
  EXPECT_EQ(lib.GetGraphMode(), 3);
  EXPECT_EQ(lib.GetMaxX(), 639);
  EXPECT_EQ(S().At(5, 5), 4);
}

TEST_F(OpenLibrary, PutPixelClipsAtEveryEdge) {
  const int16_t outside[][2] = {{-1, 0},     {0, -1},    {640, 0},    {0, 480},
                                {-32768, 5}, {32767, 5}, {5, -32768}, {5, 32767}};
  // Counting over the whole screen matters here: in a buffer stored row by row, an unchecked x of
  // 640 would light the first pixel of the next row. The int16_t extremes catch offsets that wrap
  // back into the picture.
  for (const auto& xy : outside) lib.PutPixel(xy[0], xy[1], 12);
  EXPECT_EQ(Count(12), 0);
  lib.PutPixel(0, 0, 12);
  lib.PutPixel(639, 479, 12);
  EXPECT_EQ(S().At(0, 0), 12);
  EXPECT_EQ(S().At(639, 479), 12);
}

TEST_F(OpenLibrary, PutPixelUsesItsOwnColourNotTheCurrentOne) {
  lib.SetColor(14);
  lib.PutPixel(3, 3, 9);
  EXPECT_EQ(S().At(3, 3), 9);
}

TEST_F(OpenLibrary, UserPatternOneSetsOnePixelInSixteen) {
  lib.SetColor(8);
  lib.SetLineStyle(line_style::kUserBits, 1, 1);
  lib.Line(100, 0, 100, 479);
  // The first pixel of the line takes bit 0 of the pattern, the only bit set in 1, and the pattern
  // repeats after 16 pixels: y = 0, 16, 32 and so on to 464.
  for (int y = 0; y < 480; ++y) EXPECT_EQ(S().At(100, y), y % 16 == 0 ? 8 : 0) << y;
}

TEST_F(OpenLibrary, PatternKeepsItsPhaseWhenTheLineStartsOffTheScreen) {
  lib.SetLineStyle(line_style::kUserBits, 1, 1);
  // The pattern is counted from the line's own start, even off the screen. Cutting the line to the
  // screen first would restart the pattern at y = 0 and light that pixel. After 91 the next one
  // would be 107, past the end at 100.
  lib.Line(7, -5, 7, 100);  // pixels at -5, 11, 27, ...
  EXPECT_EQ(S().At(7, 11), 15);
  EXPECT_EQ(S().At(7, 0), 0);
  EXPECT_EQ(S().At(7, 27), 15);
  EXPECT_EQ(Count(15), 6);  // 11, 27, 43, 59, 75, 91
}

TEST_F(OpenLibrary, SolidLinesIncludeBothEndsInEveryDirection) {
  lib.Line(10, 10, 20, 15);
  // Runs backwards on both axes and is steeper than it is wide, so y takes the steps: 10 of them,
  // 11 pixels with both ends.
  lib.Line(30, 30, 25, 20);
  EXPECT_EQ(S().At(10, 10), 15);
  EXPECT_EQ(S().At(20, 15), 15);
  EXPECT_EQ(S().At(30, 30), 15);
  EXPECT_EQ(S().At(25, 20), 15);
  EXPECT_EQ(Count(15), 11 + 11);  // one pixel per step of the longer axis
}

TEST_F(OpenLibrary, LineFarOutsideTheScreenIsClipped) {
  // The ends are 65535 apart, more than int16_t can hold, so the distance has to be worked out in
  // a wider type. Only x = 0 to 639 of row 240 may be lit.
  lib.Line(-32768, 240, 32767, 240);
  EXPECT_EQ(Count(15), 640);
}

TEST_F(OpenLibrary, TextDrawsTheLitPixelsOfEachGlyphOnly) {
  lib.PutPixel(20, 20, 4);  // under the text: kept where the glyph is dark
  lib.SetColor(14);
  lib.OutTextXY(16, 16, "A1");
  for (int i = 0; i < 2; ++i) {
    const GlyphRows& rows = Glyph(static_cast<uint8_t>("A1"[i]));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The highest bit of a row is its leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
        const bool lit = rows[static_cast<size_t>(y)] & (0x80 >> x);
        // Characters stand 8 pixels apart, so the "1" begins at x = 24.
        const int px = 16 + 8 * i + x;
        const int py = 16 + y;
        if (lit)
          EXPECT_EQ(S().At(px, py), 14) << px << "," << py;
        else if (px == 20 && py == 20)
          EXPECT_EQ(S().At(px, py), 4);
        else
          EXPECT_EQ(S().At(px, py), 0) << px << "," << py;
      }
    }
  }
}

TEST_F(OpenLibrary, TextIsClippedAtTheEdges) {
  lib.OutTextXY(636, 476, "MM");  // half of one M shows, the other is off
  lib.OutTextXY(-4, -4, "M");
  const GlyphRows& m = Glyph('M');
  // From 636, 476 only 4 columns and 4 rows remain, so the upper left quarter of the first M
  // shows; the second would start at x = 644.
  int lit = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) lit += (m[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
  }
  // At -4, -4 the first 4 rows and columns are cut off, which leaves rows and columns 4 to 7, the
  // lower right quarter.
  int litBottomRight = 0;
  for (int y = 4; y < 8; ++y) {
    for (int x = 4; x < 8; ++x) litBottomRight += (m[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
  }
  EXPECT_EQ(Count(15), lit + litBottomRight);
}

TEST_F(OpenLibrary, TextSizeScalesEveryFontPixel) {
  lib.SetTextStyle(0, 0, 2);
  lib.OutTextXY(0, 0, ".");
  int lit = 0;
  for (uint8_t row : Glyph('.')) lit += __builtin_popcount(row);
  // At size 2 each lit font pixel becomes a block of 2 by 2, hence the factor of 4.
  EXPECT_EQ(Count(15), 4 * lit);
}

TEST(GraphicsFont, EveryPrintableCharacterHasItsOwnGlyph) {
  std::set<GlyphRows> seen;
  for (int c = 0x21; c <= 0x7E; ++c) {
    const GlyphRows& g = Glyph(static_cast<uint8_t>(c));
    int lit = 0;
    for (uint8_t row : g) lit += __builtin_popcount(row);
    EXPECT_GT(lit, 0) << char(c);
    // The insert reports false when an equal glyph is already in the set, which is how a repeated
    // shape is found.
    EXPECT_TRUE(seen.insert(g).second) << "glyph of " << char(c) << " repeats another";
  }
  for (uint8_t row : Glyph(' ')) EXPECT_EQ(row, 0);
  EXPECT_EQ(Glyph(0x00), Glyph(0x7F));  // characters without a glyph show the box
  EXPECT_EQ(Glyph(0xC8), Glyph(0x7F));
  // The set holds only the printable characters, so none of them can be mistaken for the box of a
  // missing glyph.
  EXPECT_EQ(seen.count(Glyph(0x7F)), 0u);
}

// The Croatian letters of a wearer's name, by their code page 852 bytes: each
// its own glyph, none the plain letter nor the box, and the capital's mark
// above the letter (row 0 lit, the plain capital's row 0 not the same).
TEST(GraphicsFont, TheCroatianLettersHaveGlyphsOfTheirOwn) {
  struct Letter {
    const char* utf8;
    char plain;
  } const letters[] = {{"Č", 'C'}, {"Ć", 'C'}, {"Đ", 'D'}, {"Š", 'S'}, {"Ž", 'Z'},
                       {"č", 'c'}, {"ć", 'c'}, {"đ", 'd'}, {"š", 's'}, {"ž", 'z'}};
  std::set<GlyphRows> seen;
  // Filling the set with 0x20 to 0x7F first makes the insert below fail for a copy of a plain
  // character and for the box at 0x7F as well.
  for (int c = 0x20; c <= 0x7F; ++c) seen.insert(Glyph(static_cast<uint8_t>(c)));
  for (const Letter& l : letters) {
    SCOPED_TRACE(l.utf8);
    const std::optional<std::string> code = Utf8ToCp852(l.utf8);
    // Stops the test here, because the next line reads the first byte of the converted text.
    ASSERT_TRUE(code && code->size() == 1u);
    const GlyphRows& g = Glyph(static_cast<uint8_t>((*code)[0]));
    EXPECT_TRUE(seen.insert(g).second) << "repeats another glyph";
    EXPECT_NE(g[0], 0);
    EXPECT_EQ(g[7], 0);  // no descender
    EXPECT_NE(g, Glyph(static_cast<uint8_t>(l.plain)));
  }
}

TEST(GraphicsClosed, DrawingDoesNothingAndSaysSo) {
  GraphicsLibrary lib(std::make_unique<RecordingPresenter>());
  lib.PutPixel(0, 0, 15);
  EXPECT_EQ(lib.GraphResult(), gr::kNoInitGraph);
  lib.Line(0, 0, 10, 10);
  lib.OutTextXY(0, 0, "x");
  // The read above reset the code, so this one was set again by Line or OutTextXY.
  EXPECT_EQ(lib.GraphResult(), gr::kNoInitGraph);
  EXPECT_TRUE(lib.Screen().pixels.empty());
}

TEST_F(OpenLibrary, CloseGraphHidesThePictureAndKeysComeFromTheTerminal) {
  lib.PutPixel(1, 1, 15);
  lib.CloseGraph();
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_EQ(lib.GetMaxX(), 639);  // still answers for the last mode
  EXPECT_EQ(Count(15), 0);
  FakeKeyboard keys;
  keys.Type("x");
  // With graphics closed, the key is taken from the keyboard passed in.
  EXPECT_EQ(lib.WaitKey(keys, "P.PNG"), 'x');
}

}  // namespace
}  // namespace dz::test
