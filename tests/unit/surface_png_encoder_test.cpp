// The PNG encoder: the golden diagram encodes to the very file libpng wrote,
// pictures of every size and content come out byte for byte as libpng's
// simplified writer makes them (where libpng is at hand, as on Linux), each
// reads back pixel for pixel, and a picture that is no screen is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "surface/png_encoder.h"

#ifdef DOZIMETAR_TEST_WITH_LIBPNG
#include <png.h>
#endif

namespace dz::test {
namespace {

// A test picture as a size and a rule for its colours, so that even the 1280 x 1024 one is worked
// out when needed and not stored.
struct Picture {
  const char* name;
  int width;
  int height;
  // A plain function pointer, so the table's lambdas must capture nothing. It has to return 0 to
  // 15, because the encoder refuses a pixel of 16.
  uint8_t (*colour)(int x, int y);
};

// Small pictures take a narrower deflate window; noise overflows libpng's
// 8 KiB IDAT chunks; odd widths leave half of each row's last byte unused.
const Picture kPictures[] = {
    {"one pixel", 1, 1, [](int, int) -> uint8_t { return 9; }},
    {"odd row", 3, 1, [](int x, int) -> uint8_t { return static_cast<uint8_t>(x + 13); }},
    {"every colour", 37, 5, [](int x, int y) -> uint8_t { return (x + 3 * y) % 16; }},
    {"small square", 64, 64, [](int x, int y) -> uint8_t { return (x / 8 + y / 8) % 2 ? 15 : 1; }},
    {"window edge", 250, 121, [](int x, int y) -> uint8_t { return (x * y) % 7; }},
    {"noise", 640, 480,
     [](int x, int y) -> uint8_t {
       // Unsigned arithmetic wraps on overflow, which is defined in C++, so the same noise comes
       // out on every run and machine.
       uint32_t v = static_cast<uint32_t>(y * 640 + x) * 2654435761u;
       return static_cast<uint8_t>((v >> 13) % 16);
     }},
    {"large screen", 1280, 1024,
     [](int x, int y) -> uint8_t { return x % 97 == 0 || y % 61 == 0 ? 14 : (y > 900 ? 4 : 0); }},
};

// Reset comes first, since it gives the frame the size that the Set calls then write into, row by
// row.
Framebuffer Make(const Picture& p) {
  Framebuffer f;
  f.Reset(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) f.Set(x, y, p.colour(x, y));
  }
  return f;
}

#ifdef DOZIMETAR_TEST_WITH_LIBPNG
// What libpng's simplified writer makes of the picture: the reference.
std::vector<uint8_t> LibpngBytes(const Framebuffer& screen) {
  // EncodePng is given no palette, so the reference has to be built from the default one for the
  // two files to match.
  const auto& palette = DefaultPalette();
  uint8_t colourMap[16 * 3];
  for (size_t i = 0; i < 16; ++i) {
    colourMap[i * 3] = palette[i].r;
    colourMap[i * 3 + 1] = palette[i].g;
    colourMap[i * 3 + 2] = palette[i].b;
  }
  png_image image;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.width);
  image.height = static_cast<png_uint_32>(screen.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // Sixteen entries let libpng pack a pixel into 4 bits, the same depth the read-back test expects
  // at byte 24.
  image.colormap_entries = 16;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> out;
  // Two passes: this call only works out the size, and the next one writes into a buffer of that
  // size. The row stride equals the width because a pixel is a one-byte palette index.
  if (png_image_write_get_memory_size(image, size, 0, screen.pixels.data(), screen.width,
                                      colourMap)) {
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, screen.pixels.data(), screen.width,
                                   colourMap)) {
      // Failure is reported as an empty vector: size 0 makes the resize below drop the buffer, and
      // the caller asserts that the reference is not empty.
      size = 0;
    }
    out.resize(size);
  }
  png_image_free(&image);
  return out;
}
#endif

// Decoding and encoding again must reproduce the file itself, so this catches a change in
// compression or chunk layout that a pixel comparison would miss.
TEST(PngEncoder, GoldenDiagramEncodesToTheSameFileByteForByte) {
  const std::string golden = std::string(DOZIMETAR_TEST_DATA) + "/golden/diagram_300.png";
  const std::vector<uint8_t> file = ReadFileBytes(golden);
  Framebuffer picture;
  std::string reason;
  ASSERT_TRUE(DecodePalettePng(file, picture, &reason)) << golden << ": " << reason;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodePng(picture, bytes, &reason)) << reason;
  EXPECT_EQ(bytes, file);
}

TEST(PngEncoder, EveryPictureReadsBackPixelForPixel) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const Framebuffer f = Make(p);
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(EncodePng(f, bytes, &reason)) << reason;
    Framebuffer back;
    ASSERT_TRUE(DecodePalettePng(bytes, back, &reason)) << reason;
    EXPECT_EQ(back.width, p.width);
    EXPECT_EQ(back.height, p.height);
    EXPECT_TRUE(back.pixels == f.pixels);
    // The 8-byte signature, then the header chunk's length, type, width and height at 4 bytes
    // each, put the depth at 8 + 4 * 4 = 24.
    EXPECT_EQ(bytes[24], 4);  // bit depth
    EXPECT_EQ(bytes[25], 3);  // palette colours
  }
}

TEST(PngEncoder, EveryPictureIsByteForByteWhatLibpngWrites) {
#ifdef DOZIMETAR_TEST_WITH_LIBPNG
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const Framebuffer f = Make(p);
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(EncodePng(f, bytes, &reason)) << reason;
    const std::vector<uint8_t> reference = LibpngBytes(f);
    // Stops here if libpng itself failed, so that an empty reference is not taken for an encoder
    // fault.
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(bytes.size(), reference.size());
    EXPECT_TRUE(bytes == reference);
  }
#else
  GTEST_SKIP() << "libpng is not part of this build";
#endif
}

TEST(PngEncoder, RefusesWhatIsNoScreen) {
  Framebuffer empty;
  Framebuffer outside;
  outside.Reset(4, 2);
  // 16 is the first value past the palette, placed in the last pixel, so the check has to reach
  // the end of the picture.
  outside.Set(3, 1, 16);
  Framebuffer short_;
  short_.Reset(4, 2);
  // Leaves 7 pixels for a 4 x 2 picture that needs 8.
  short_.pixels.pop_back();
  const struct {
    const char* name;
    const Framebuffer& picture;
    const char* reason;
  } cases[] = {
      {"empty", empty, "empty picture"},
      {"colour 16", outside, "a pixel outside the 16-colour palette"},
      {"pixels missing", short_, "the picture's pixels do not fill its size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with bytes in it, so the emptiness check below proves that a refusal clears the
    // output.
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string reason;
    EXPECT_FALSE(EncodePng(c.picture, bytes, &reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
}  // namespace dz::test
