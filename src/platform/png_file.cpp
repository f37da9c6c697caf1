#include "platform/png_file.h"

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

bool WritePng(const Framebuffer& screen, const std::string& path, std::string* reason) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(screen, bytes, reason)) return false;

  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    SetReason(reason, std::strerror(errno));
    return false;
  }
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    SetReason(reason, std::strerror(err));
    return false;
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file readable by its owner alone; a picture is an
  // ordinary document, so give it the permissions the umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) return fail(errno);
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    SetReason(reason, std::strerror(err));
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    SetReason(reason, std::strerror(err));
    return false;
  }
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
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    SetReason(reason, image.message);
    png_image_free(&image);
    return false;
  }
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
