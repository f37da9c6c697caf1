// A graphics screen fitted into a window: in proportion, centred, and no lit
// pixel lost when a large mode is shrunk to fit a small display.
#include <gtest/gtest.h>

#include <vector>

#include "surface/picture_scaling.h"

namespace dz::test {
namespace {

std::array<uint32_t, 16> Identity() {
  std::array<uint32_t, 16> c{};
  for (uint32_t i = 0; i < 16; ++i) c[i] = 100 + i;
  return c;
}

TEST(PictureScaling, SpansCoverEverySourcePixelOnceWhenShrinking) {
  const auto spans = ScaleSpans(1280, 920);
  ASSERT_EQ(spans.size(), 920u);
  EXPECT_EQ(spans.front().first, 0);
  EXPECT_EQ(spans.back().second, 1280);
  for (size_t i = 1; i < spans.size(); ++i) EXPECT_EQ(spans[i].first, spans[i - 1].second);
  for (const auto& [first, end] : ScaleSpans(640, 1280)) EXPECT_EQ(end, first + 1);
}

TEST(PictureScaling, SinglePixelDotsSurviveShrinking) {
  Framebuffer f;
  f.Reset(1280, 1024);
  const int dots[][3] = {{1, 1, 14}, {640, 511, 15}, {1279, 1023, 13}, {3, 700, 9}};
  for (const auto& d : dots) f.Set(d[0], d[1], static_cast<uint8_t>(d[2]));
  const int w = 920, h = 736;  // 1280 x 1024 on a 1024 x 768 display
  std::vector<uint32_t> out(static_cast<size_t>(w * h));
  ScalePicture(f, Identity(), out.data(), w, h, w);
  for (const auto& d : dots) {
    EXPECT_EQ(std::count(out.begin(), out.end(), 100u + d[2]), 1) << d[2];
  }
  EXPECT_EQ(std::count(out.begin(), out.end(), 100u), w * h - 4);
}

TEST(PictureScaling, KeptInProportionAndCentredOnBlack) {
  Framebuffer f;
  f.Reset(4, 2);
  std::fill(f.pixels.begin(), f.pixels.end(), uint8_t{15});
  const int w = 10, h = 10, pitch = 12;  // rows longer than the window
  std::vector<uint32_t> out(static_cast<size_t>(pitch * h), 7);
  ScalePicture(f, Identity(), out.data(), w, h, pitch);
  // 4 x 2 at 2.5 times: 10 x 5, rows 2 to 6.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(out[static_cast<size_t>(y * pitch + x)], (y >= 2 && y < 7) ? 115u : 100u)
          << x << "," << y;
    }
    EXPECT_EQ(out[static_cast<size_t>(y * pitch + 10)], 7u);  // past the width: untouched
  }
}

}  // namespace
}  // namespace dz::test
