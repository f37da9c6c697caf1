// Graphics start-up and the palette test screen: the driver installed once,
// graphics opened in the chosen resolution, the failure line and exit code 1,
// and the key that closes a screen returned as read.
#include "graphics/graphics_startup.h"

#include <gtest/gtest.h>

#include "graphics/palette_test.h"
#include "graphics_fixture.h"
#include "surface/bitmap_font.h"

namespace dz::test {
namespace {

using GraphicsStartup = GraphicsFixture;

TEST_F(GraphicsStartup, InstallStoresTheDriverNumberQuietly) {
  InstallGraphicsDriver(*t);
  EXPECT_GE(t->graphics.GraphDriver, 0);
  EXPECT_EQ(t.console.text, "");
}

TEST_F(GraphicsStartup, WithoutADriverInstallSaysNoDriverAndOpenEndsTheProgram) {
  GraphicsLibrary driverless(nullptr);
  t->svc.graphics = &driverless;
  InstallGraphicsDriver(*t);
  EXPECT_EQ(t.console.text, "no driver\r\n");
  EXPECT_EQ(LastExitCode(), -1);  // not fatal at start
  t.console.Clear();
  // The fixture's endProgram only records the exit code and returns, so OpenGraphics carries on
  // and has to report the failure through its result as well.
  EXPECT_FALSE(OpenGraphics(*t));
  EXPECT_EQ(t.console.text, "Graph Driver:-3 Graph Mode:3 not supported\r\n");
  EXPECT_EQ(LastExitCode(), 1);
  EXPECT_FALSE(driverless.IsOpen());
}

TEST_F(GraphicsStartup, NoLibraryAtAllBehavesLikeNoDriver) {
  t->svc.graphics = nullptr;
  InstallGraphicsDriver(*t);
  EXPECT_EQ(t.console.text, "no driver\r\n");
  t.console.Clear();
  t.keyboard.Type("x");
  ShowPaletteTest(*t);
  // With a null library pointer the line shows -2, while a library without a driver gives -3, so
  // the two cases stay distinguishable on the console.
  EXPECT_EQ(t.console.text, "Graph Driver:-2 Graph Mode:3 not supported\r\n");
  EXPECT_EQ(LastExitCode(), 1);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);  // no key was waited for
}

TEST_F(GraphicsStartup, OpensInTheResolutionOfTheCommandLine) {
  const struct {
    int16_t resolution;
    uint16_t maxX, maxY;
  } cases[] = {{3, 639, 479}, {4, 799, 599}, {6, 1279, 1023}};
  InstallGraphicsDriver(*t);
  for (const auto& c : cases) {
    t->shell.ResolutionMode = c.resolution;
    // Two screens in a row: each opens mode 3 first, then switches.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(OpenGraphics(*t));
      // GraphMode keeps the mode used for opening even after the switch; the resolution in effect
      // is read from the library, and MaxX and MaxY must follow that one.
      EXPECT_EQ(t->graphics.GraphMode, 3);
      EXPECT_EQ(t->graphics.MaxX, c.maxX);
      EXPECT_EQ(t->graphics.MaxY, c.maxY);
      EXPECT_EQ(library->GetGraphMode(), c.resolution);
      CloseGraphics(*t);
    }
  }
  EXPECT_EQ(LastExitCode(), -1);
}

TEST_F(GraphicsStartup, ResolutionTheDriverLacksIsDrawnInTheOpenedMode) {
  InstallGraphicsDriver(*t);
  // No mode 9 is available, so the screen stays in mode 3 at 640 x 480, without a message or a
  // failed open.
  t->shell.ResolutionMode = 9;
  ASSERT_TRUE(OpenGraphics(*t));
  EXPECT_EQ(t->graphics.MaxX, 639);
  EXPECT_EQ(t->graphics.MaxY, 479);
  EXPECT_EQ(t.console.text, "");
}

TEST_F(GraphicsStartup, OpenWithoutInstallFailsWithTheDriverThatWasNeverSet) {
  EXPECT_FALSE(OpenGraphics(*t));  // GraphDriver 0 is no driver of the library
  EXPECT_EQ(t.console.text, "Graph Driver:-4 Graph Mode:3 not supported\r\n");
  EXPECT_EQ(LastExitCode(), 1);
}

// "Press any key" in white with its top-left corner at (x, y).
void ExpectPrompt(const Framebuffer& f, int x, int y) {
  const std::string text = "Press any key";
  for (size_t i = 0; i < text.size(); ++i) {
    const GlyphRows& rows = Glyph(static_cast<uint8_t>(text[i]));
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        // Bit 0x80 is the leftmost column of a glyph row. Unlit pixels are compared with 0 too, so
        // stray drawing inside the text cells also fails.
        const bool lit = rows[static_cast<size_t>(r)] & (0x80 >> c);
        const int px = x + static_cast<int>(i) * 8 + c;
        if (px >= f.width) continue;
        ASSERT_EQ(f.At(px, y + r), lit ? 15 : 0) << "'" << text[i] << "' at " << px << "," << y + r;
      }
    }
  }
}

using PaletteTest = GraphicsFixture;

TEST_F(PaletteTest, ShowsTheStripAndThePromptInEachMode) {
  InstallGraphicsDriver(*t);
  for (int16_t resolution : {3, 4, 6}) {
    SCOPED_TRACE(resolution);
    t->shell.ResolutionMode = resolution;
    // The presenter takes its key from this keyboard, so the blank must be queued before the
    // screen is shown.
    t.keyboard.Type(" ");
    ShowPaletteTest(*t);
    const Framebuffer& f = Picture();
    for (int y = 0; y < 16; ++y) {
      // Sixteen bands of 16 columns, one for each colour: x = 37 gives 37 / 16 = 2. The two checks
      // after the loop prove that the strip ends at column 255 and row 15.
      for (int x = 0; x < 256; ++x) ASSERT_EQ(f.At(x, y), x / 16) << x << "," << y;
    }
    EXPECT_EQ(f.At(256, 0), 0);
    EXPECT_EQ(f.At(0, 16), 0);
    // The 13 characters are 104 pixels wide: in mode 3 they start at column 639 - 105 = 534 and
    // end at 637, so none is clipped.
    ExpectPrompt(f, t->graphics.MaxX - 105, t->graphics.MaxY - 8);
    EXPECT_FALSE(library->IsOpen());
  }
  EXPECT_EQ(presenter->shown.size(), 3u);
  EXPECT_EQ(presenter->hides, 3);
}

TEST_F(PaletteTest, ReturnsTheClosingKeyAsRead) {
  InstallGraphicsDriver(*t);
  // The hex escape stops at q, which is no hex digit, so this queues two keys: 27 and then q, one
  // for each screen.
  t.keyboard.Type("\x1bq");
  EXPECT_TRUE(ShowPaletteTest(*t).Is(27));
  EXPECT_TRUE(ShowPaletteTest(*t).Is('q'));  // not upper-cased
}

TEST_F(PaletteTest, ExtendedKeyClosesItWholeAsAnExtendedKey) {
  InstallGraphicsDriver(*t);
  // An extended key is queued as a zero byte and its scan code. Both must be consumed, or 0x50
  // would be read next as a plain P; only the k may remain.
  t.keyboard.TypeExtended(0x50);  // Down: its scan code is the alarm level key P
  t.keyboard.Type("k");
  const Key closing = ShowPaletteTest(*t);
  EXPECT_TRUE(closing.extended);
  EXPECT_FALSE(closing.Is('P'));
  ASSERT_EQ(t.keyboard.keys.size(), 1u);
  EXPECT_EQ(t.keyboard.keys.front(), 'k');
}

TEST_F(PaletteTest, PictureIsNamedLikeTheDataFileWithPng) {
  // The number is stored high byte first: 0x04D2 = 1234. Its last three digits, 234, begin the
  // expected name, followed by 07 and 08 from the clock's date.
  t->data.Image[46] = 0x04;  // dosimeter 1234
  t->data.Image[47] = 0xD2;
  t->ClockNow = DateTime{2011, 8, 7, 0, 9, 0, 5, 3, 0};
  InstallGraphicsDriver(*t);
  t.keyboard.Type(" ");
  ShowPaletteTest(*t);
  ASSERT_EQ(presenter->names.size(), 1u);
  EXPECT_EQ(presenter->names[0], "2340708E.PNG");
}

}  // namespace
}  // namespace dz::test
