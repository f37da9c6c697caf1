/*
 * Turns a framebuffer of palette indices into PNG bytes in memory, and a PNG file back into
 * indices, both through libpng's simplified png_image calls. Each direction empties its output
 * first and leaves it empty on failure. The palette joins the two: encoding stores its 16 colours
 * as the colour map, and reading looks the RGB triples up again.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cstring>
#include <utility>

namespace dz {

namespace {

void SetReason(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
}

}  // namespace

bool EncodePng(const Framebuffer& screen, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  if (screen.width <= 0 || screen.height <= 0) {
    SetReason(reason, "empty picture");
    return false;
  }
  const auto& palette = DefaultPalette();
  uint8_t colourMap[16 * 3];
  for (size_t i = 0; i < 16; ++i) {
    colourMap[i * 3] = palette[i].r;
    colourMap[i * 3 + 1] = palette[i].g;
    colourMap[i * 3 + 2] = palette[i].b;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.width);
  image.height = static_cast<png_uint_32>(screen.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  // Every index is below 16, so libpng writes a 4-bit palette image.
  png_alloc_size_t size = 0;
  // This call only measures; the second one writes into a buffer of the size found here. The
  // stride equals the width because rows follow each other without padding.
  if (!png_image_write_get_memory_size(image, size, 0, screen.pixels.data(), screen.width,
                                       colourMap)) {
    SetReason(reason, image.message);
    png_image_free(&image);
    return false;
  }
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, screen.pixels.data(), screen.width,
                                 colourMap)) {
    SetReason(reason, image.message);
    png_image_free(&image);
    out.clear();
    return false;
  }
  out.resize(size);
  return true;
}

bool ReadPng(const std::string& path, Framebuffer& out, std::string* reason) {
  out = Framebuffer{};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    SetReason(reason, image.message);
    return false;
  }
  // Must be set before PNG_IMAGE_SIZE and the final read, which both go by it: at 3 bytes a pixel,
  // 10 by 10 pixels need 300 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    SetReason(reason, image.message);
    png_image_free(&image);
    return false;
  }
  // Filled aside and moved out last, so a foreign colour halfway leaves `out` empty. Pixel 2 comes
  // from bytes 6, 7 and 8.
  Framebuffer picture;
  picture.Reset(static_cast<int>(image.width), static_cast<int>(image.height));
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const int index = PaletteIndexOf({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
    if (index < 0) {
      SetReason(reason, "a colour outside the 16-colour palette");
      return false;
    }
    picture.pixels[i] = static_cast<uint8_t>(index);
  }
  out = std::move(picture);
  return true;
}

}  // namespace dz
