// The dose diagram drawn into the framebuffer: points, copies, ticks, scale
// labels and markers at the places the drawing rules give, worked out by
// hand for small logs; logs whose scales have a zero divisor or whose
// products leave 32 bits; the key that closes the diagram.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "graphics/dose_diagram.h"
#include "graphics/graphics_startup.h"
#include "graphics_fixture.h"
#include "support/png_reader.h"
#include "surface/bitmap_font.h"
#include "surface/png_encoder.h"

namespace dz::test {
namespace {

struct Rec {
  int hours, minutes, seconds;
  int32_t total;
  uint8_t kind = 0;  // 0 ordinary
};

struct DoseDiagram : GraphicsFixture {
  DoseDiagram() { InstallGraphicsDriver(*t); }

  void Load(std::initializer_list<Rec> recs) {
    int i = 0;
    for (const Rec& r : recs) Put(++i, r);
    t->data.EventCount = static_cast<int16_t>(i);
  }
  void Put(int l, const Rec& r) {
    auto& b = t->data.Log.At(l).bytes;
    b = {static_cast<uint8_t>(r.hours >> 8),  static_cast<uint8_t>(r.hours),
         static_cast<uint8_t>(r.minutes),     static_cast<uint8_t>(r.seconds),
         static_cast<uint8_t>(r.total >> 16), static_cast<uint8_t>(r.total >> 8),
         static_cast<uint8_t>(r.total),       r.kind};
  }
  // Draws the diagram in `resolution` and closes it with a blank.
  void Draw(int16_t resolution = 3) {
    t->shell.ResolutionMode = resolution;
    t.keyboard.Type(" ");
    ShowDoseDiagram(*t);
    ASSERT_EQ(presenter->shown.size(), 1u);
  }
  uint8_t At(int x, int y) const { return Picture().At(x, y); }
  // True when every lit pixel of `text` at (x, y) has `colour` (pixels off
  // the picture are skipped).
  bool TextShown(int x, int y, const std::string& text, uint8_t colour) const {
    const Framebuffer& f = Picture();
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const GlyphRows& rows = Glyph(static_cast<uint8_t>(text[i]));
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
          if (!(rows[static_cast<size_t>(r)] & (0x80 >> c))) continue;
          const int px = x + static_cast<int>(i) * 8 + c;
          if (!f.Contains(px, y + r)) continue;
          if (f.At(px, y + r) != colour) return false;
          ++seen;
        }
      }
    }
    return seen > 0;
  }
};

// 640 x 480: base row 479 - 40 = 439, row span 435, label span 429, column
// unit (639 - 25) div 50 = 12, tick row 442.
TEST_F(DoseDiagram, PointsCopiesAndTicksOfOrdinaryAndSpecialRecords) {
  Load({{1, 0, 0, 100}, {2, 0, 0, 300, 5}, {24, 0, 0, 400}});
  Draw();
  // MaxTotal 400, MaxStep 300, MinStep 100, MaxTime 86400: time unit 1728,
  // columns 12 * 3600 / 1728 = 25, 50 and 600.
  EXPECT_EQ(At(25, 439 - 43500 / 400), 14);  // yellow totals
  EXPECT_EQ(At(50, 439 - 130500 / 400), 14);
  EXPECT_EQ(At(25, 439 - 43500 / 300), 15);  // ordinary step 100: white,
  EXPECT_EQ(At(0, 439 - 43500 / 300), 11);   // and light cyan in column 0
  EXPECT_EQ(At(25, 442), 8);                 // hour 1: dark grey tick
  // The special record's step is taken against the record before it: 200.
  EXPECT_EQ(At(50, 439 - 87000 / 300), 13);  // light magenta
  EXPECT_EQ(At(1, 439 - 87000 / 300), 12);   // light red in column 1
  EXPECT_EQ(At(50, 439), 9);                 // light blue on the base row
  EXPECT_EQ(At(50, 442), 0);                 // no tick for a special record
  // The third record's ordinary step is against the first one: 300 = MaxStep,
  // row 4, where its white point covers the total drawn before it.
  EXPECT_EQ(At(600, 4), 15);
  EXPECT_EQ(At(0, 4), 11);
  EXPECT_EQ(At(600, 442), 10);  // hour 24: light green tick
  // Scale labels.
  EXPECT_TRUE(TextShown(579, 1, "300", 15));
  EXPECT_TRUE(TextShown(579, 439 - 42900 / 300, "100", 15));
  EXPECT_TRUE(TextShown(10, 1, "400", 14));
  // Nothing else on the base and tick rows.
  EXPECT_EQ(CountColour(9, 0, 16), 1);  // below the colour strip
  EXPECT_EQ(CountColour(10, 0, 440), 1);
  EXPECT_EQ(CountColour(8, 0, 440), 1);
}

TEST_F(DoseDiagram, ColumnsOfTheExamples) {
  Load({{1, 0, 0, 10}});  // MaxTime 3600: 12 * 3600 / 72 = column 600
  Draw();
  EXPECT_EQ(At(600, 442), 8);
  EXPECT_EQ(At(600, 4), 15);
}

TEST_F(DoseDiagram, MaxTimeOf99PutsTheRecordInColumn1188OffTheScreen) {
  Load({{0, 1, 39, 10}});  // 12 * 99 / 1
  Draw();
  EXPECT_EQ(CountColour(8, 0, 440), 0);  // no tick anywhere
  EXPECT_EQ(CountColour(15, 2, 16, 500, 470), 0);
  EXPECT_EQ(At(0, 4), 11);  // the copy at the left edge still shows the step
}

TEST_F(DoseDiagram, NegativeStepIsDrawnBelowTheBaseRow) {
  Load({{1, 0, 0, 1000}, {2, 0, 0, 950}});
  Draw();
  // Step -50: 439 - (435 * -50) div 1000, truncated toward zero: 439 + 21.
  EXPECT_EQ(At(600, 460), 15);  // column 12 * 7200 / 144
  EXPECT_EQ(At(0, 460), 11);
  EXPECT_TRUE(TextShown(579, 460, "-50", 15));  // 439 - (429 * -50) div 1000
}

TEST_F(DoseDiagram, MarkerOfRecord100StandsInTheColumnOfRecord99) {
  for (int l = 1; l <= 98; ++l) Put(l, {0, l / 3, l % 3 * 20, l});  // every 20 s
  Put(99, {0, 33, 20, 99});                                         // 2000 s
  Put(100, {1, 0, 0, 100});                                         // 3600 s = MaxTime
  t->data.EventCount = 100;
  Draw(6);
  // 1280 x 1024: column unit 25, time unit 72; record 99 in column 694,
  // record 100 in column 1250.
  for (int y = 16; y <= 736; y += 16) ASSERT_EQ(At(694, y), 8) << y;
  EXPECT_EQ(At(694, 737 + 15), 0);  // the line ends at row 737
  EXPECT_EQ(At(694, 17), 0);        // one pixel in every 16
  EXPECT_EQ(At(1250, 16), 0);
  EXPECT_TRUE(TextShown(684, 740, "100", 15));
}

TEST_F(DoseDiagram, FullLogHasFortyMarkers) {
  for (int l = 1; l <= kMaxEventRecords; ++l) Put(l, {l / 60, l % 60, 0, l});
  t->data.EventCount = kMaxEventRecords;
  Draw(6);
  int lines = 0;
  for (int x = 0; x < 1280; ++x) lines += At(x, 80) == 8;
  EXPECT_EQ(lines, 40);
  // The last marker is record 4000's, numbered at row 740 below the column
  // of record 3999: 25 * 239940 / 4876 = 1230.
  EXPECT_EQ(At(1230, 80), 8);
  EXPECT_TRUE(TextShown(1220, 740, "4000", 15));
}

TEST_F(DoseDiagram, MarkerRowsLieBelowTheSmallScreens) {
  for (int l = 1; l <= 100; ++l) Put(l, {l, 0, 0, l});
  t->data.EventCount = 100;
  Draw(4);  // 800 x 600: the dotted line reaches the bottom edge
  // Record 99 at hour 99, MaxTime 100 h: 15 * 356400 / 7200 = 742.
  EXPECT_EQ(At(742, 592), 8);
  EXPECT_EQ(At(742, 593), 0);
}

TEST_F(DoseDiagram, TotalsAndStepsAboveTheThirtyTwoBitProductsAreStillPlacedRight) {
  // 1280 x 1024: base row 984, span 980.  980 * 16777215 does not fit 32 bits.
  Load({{0, 30, 0, 8388608}, {1, 0, 0, 16777215}});
  Draw(6);
  EXPECT_EQ(At(625, 984 - 490), 14);   // 980 * 8388608 div 16777215 = 490
  EXPECT_EQ(At(1250, 4), 14);          // MaxTotal at row 4
  EXPECT_EQ(At(625, 4), 15);           // step 8388608 = MaxStep
  EXPECT_EQ(At(1250, 984 - 979), 15);  // 980 * 8388607 div 8388608 = 979
  EXPECT_TRUE(TextShown(10, 1, "16777215", 14));
}

TEST_F(DoseDiagram, ColumnBeyondSixteenBitsIsNotWrappedOntoTheScreen) {
  // A special record 393816 s in (109:23:36) with MaxTime 3600 has column
  // 393816 / 6 = 65636, whose low 16 bits would be column 100.
  Load({{1, 0, 0, 10}, {109, 23, 36, 20, 1}});
  Draw();
  EXPECT_EQ(CountColour(9, 0, 16), 0);
  EXPECT_EQ(CountColour(13, 0, 16), 0);
  EXPECT_EQ(At(1, 439 - 4350 / 10), 12);  // its step copy in column 1 has a row
}

TEST_F(DoseDiagram, AllTotalsZeroDrawsOnlyWhatHasAPlace) {
  // MaxTotal 0 and MaxStep 0: no row for totals or steps; columns stand.
  Load({{1, 0, 0, 0}, {2, 0, 0, 0}, {48, 0, 0, 0}});
  Draw();
  EXPECT_EQ(At(12 * 3600 / 3456, 442), 8);
  EXPECT_EQ(At(600, 442), 10);
  EXPECT_EQ(CountColour(14, 0, 16), 0);
  EXPECT_EQ(CountColour(11, 0, 16), 0);
  EXPECT_TRUE(TextShown(579, 1, "0", 15));
  EXPECT_TRUE(TextShown(10, 1, "0", 14));
  EXPECT_EQ(CountColour(15, 500, 16, 639, 470), 0);  // no MinStep label
}

TEST_F(DoseDiagram, NoStepAboveZeroKeepsTotalsAndTheBaseRowDot) {
  Load({{1, 0, 0, 0}, {0, 50, 0, 500, 9}});  // MaxStep 0, MaxTotal 500
  Draw();
  EXPECT_EQ(At(600, 439), 14);  // total 0 on the base row
  EXPECT_EQ(At(600, 442), 8);
  EXPECT_EQ(At(500, 4), 14);  // special: total, and the light blue dot
  EXPECT_EQ(At(500, 439), 9);
  for (uint8_t c : {11, 12, 13}) EXPECT_EQ(CountColour(c, 0, 16), 0) << int(c);
}

TEST_F(DoseDiagram, OnlySpecialRecordsDrawOnlyTheLabels) {
  Load({{1, 0, 0, 70, 1}, {2, 0, 0, 90, 1}});  // no MaxTime, no MaxStep
  Draw();
  EXPECT_TRUE(TextShown(10, 1, "90", 14));
  EXPECT_TRUE(TextShown(579, 1, "0", 15));
  for (uint8_t c : {9, 12, 13}) EXPECT_EQ(CountColour(c, 0, 16), 0) << int(c);
  EXPECT_EQ(CountColour(14, 0, 16), 0);
}

TEST_F(DoseDiagram, MaxTimeBelowFiftySecondsKeepsTheLeftEdgeCopies) {
  Load({{0, 0, 10, 5}, {0, 0, 20, 9}});  // MaxStep 5
  Draw();
  EXPECT_EQ(At(0, 4), 11);
  EXPECT_EQ(At(0, 439 - 435 * 4 / 5), 11);
  EXPECT_EQ(CountColour(14, 0, 16), 0);
  EXPECT_EQ(CountColour(8, 0, 440), 0);
  EXPECT_TRUE(TextShown(579, 439 - 429 * 4 / 5, "4", 15));
}

TEST_F(DoseDiagram, EmptyLogOpensNoGraphicsAndReadsNoKey) {
  t->data.EventCount = 0;
  t.keyboard.Type(" ");
  const Key closing = ShowDoseDiagram(*t);
  EXPECT_TRUE(presenter->shown.empty());
  EXPECT_EQ(closing.code, 0);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

TEST_F(DoseDiagram, ClosingKeyIsLeftAsRead) {
  Load({{1, 0, 0, 10}});
  const struct {
    std::string typed;
    uint8_t lastKey;
    bool extended;
    size_t left;
  } cases[] = {
      {"Q", 'Q', false, 0}, {"q", 'q', false, 0}, {std::string("\0\x51k", 3), 0x51, true, 1}};
  for (const auto& c : cases) {
    t.keyboard.keys.clear();
    t.keyboard.Type(c.typed);
    const Key closing = ShowDoseDiagram(*t);
    EXPECT_EQ(closing.code, c.lastKey);
    EXPECT_EQ(closing.extended, c.extended);
    EXPECT_EQ(t.keyboard.keys.size(), c.left);
    EXPECT_FALSE(library->IsOpen());
  }
  // PgDn closes it whole: its scan code (Q) does not end the menu after it.
  EXPECT_EQ(t.keyboard.keys.front(), 'k');
}

TEST_F(DoseDiagram, FailedOpenEndsTheProgramWithoutDrawing) {
  GraphicsLibrary driverless(nullptr);
  t->svc.graphics = &driverless;
  t->graphics.GraphDriver = driverless.InstallUserDriver("SVGA16");
  Load({{1, 0, 0, 10}});
  t.keyboard.Type(" ");
  ShowDoseDiagram(*t);
  EXPECT_EQ(t.console.text, "Graph Driver:-3 Graph Mode:3 not supported\r\n");
  EXPECT_EQ(LastExitCode(), 1);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

// A fixed history of 300 records: a background rate with small variations,
// an exposure around records 120 to 125, special records every 47th, one
// total that reads lower than the one before, a day marker every 24 hours.
void LoadGoldenLog(DoseDiagram& d) {
  int32_t total = 0;
  for (int l = 1; l <= 300; ++l) {
    const int seconds = l * 1200 + (l * 37) % 600;
    total += 3 + (l * l) % 7;
    if (l >= 120 && l <= 125) total += 500;
    int32_t shown = total;
    if (l == 200) shown = total - 20;
    const uint8_t kind = l % 47 == 0 ? 30 : 0;
    d.Put(l, {seconds / 3600, seconds / 60 % 60, seconds % 60, shown, kind});
  }
  d.t->data.EventCount = 300;
}

TEST_F(DoseDiagram, GoldenPictureOfThreeHundredRecords) {
  LoadGoldenLog(*this);
  Draw(3);
  const std::string golden = std::string(DOZIMETAR_TEST_DATA) + "/golden/diagram_300.png";
  if (const char* update = std::getenv("DOZIMETAR_UPDATE_GOLDEN"); update && *update == '1') {
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(EncodePng(Picture(), bytes, &reason)) << reason;
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Framebuffer expected;
  std::string reason;
  ASSERT_TRUE(ReadPng(golden, expected, &reason)) << golden << ": " << reason;
  ASSERT_EQ(expected.width, 640);
  ASSERT_EQ(expected.height, 480);
  int differences = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (expected.At(x, y) != At(x, y) && ++differences <= 10) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(At(x, y)) << ", golden "
                      << int(expected.At(x, y));
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace dz::test
