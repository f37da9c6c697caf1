/*
 * Decodes a palette PNG into a Framebuffer of palette indices, so tests can compare pictures pixel
 * by pixel. One pass over the chunks checks their lengths and CRCs and gathers the header, the
 * palette and the compressed data; then the data is inflated, each row is unfiltered in place with
 * the help of the row above, and its pixels are unpacked. A failure at any step returns false with
 * a short reason, if the caller asked for one, and leaves the output picture empty.
 */
#include "support/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace dz::test {

namespace {

// PNG stores numbers with the high byte first. Each byte is widened before the shift, since
// shifting a promoted int by 24 could run into its sign bit.
uint32_t GetUint32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool Fail(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return false;
}

bool Inflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t expected) {
  out.assign(expected, 0);
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  // The stream must end, fill the buffer exactly and leave no input over, so image data that is
  // too short or too long for the stated size is refused.
  const bool ok = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
  inflateEnd(&z);
  return ok;
}

// Picks whichever neighbour is nearest to a + b - c, with ties going to a, then b. For 10, 20 and
// 15 the estimate is 15, the distances are 5, 5 and 0, and the result is 15.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

bool DecodePalettePng(const std::vector<uint8_t>& bytes, Framebuffer& out, std::string* reason) {
  out = Framebuffer{};
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    return Fail(reason, "no PNG signature");
  }
  uint32_t width = 0, height = 0;
  int depth = 0;
  std::vector<int> indexOfEntry;
  std::vector<uint8_t> compressed;
  bool ended = false;
  for (size_t pos = 8; !ended;) {
    // Length, type and CRC take 12 bytes even in an empty chunk. `pos` never passes the end, so
    // the subtraction cannot wrap, and a file without IEND ends up here.
    if (bytes.size() - pos < 12) return Fail(reason, "cut short");
    const uint32_t length = GetUint32(&bytes[pos]);
    // The length is compared with what remains instead of being added to `pos`, so a huge value
    // cannot overflow the check.
    if (length > bytes.size() - pos - 12) return Fail(reason, "cut short");
    const uint8_t* type = &bytes[pos + 4];
    const uint8_t* data = type + 4;
    // The CRC covers the four type bytes and the data, but not the length field.
    const uLong crc = crc32(0L, type, length + 4);
    if (crc != GetUint32(data + length)) return Fail(reason, "bad CRC");
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (length != 13) return Fail(reason, "bad IHDR");
      width = GetUint32(data);
      height = GetUint32(data + 4);
      depth = data[8];
      if (data[9] != 3) return Fail(reason, "not a palette picture");
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return Fail(reason, "bad depth");
      if (data[12] != 0) return Fail(reason, "interlaced");
      // The cap also bounds the memory: at 8192 by 8192 and 8 bits a pixel the inflated data is
      // about 67 MB.
      if (width == 0 || height == 0 || width > 8192 || height > 8192) {
        return Fail(reason, "bad size");
      }
    } else if (name == "PLTE") {
      for (uint32_t i = 0; i + 2 < length; i += 3) {
        // A colour without a palette index is stored as a negative number and refused only if a
        // pixel uses it, so unused entries do no harm.
        indexOfEntry.push_back(PaletteIndexOf({data[i], data[i + 1], data[i + 2]}));
      }
    } else if (name == "IDAT") {
      // The image data may be split over several IDAT chunks that form one zlib stream, so they
      // are joined before inflating.
      compressed.insert(compressed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    pos += 12 + length;
  }
  if (depth == 0 || indexOfEntry.empty()) return Fail(reason, "no header or palette");

  // Rows are padded to whole bytes: 10 pixels of 4 bits need 40 bits, and (40 + 7) / 8 gives 5. In
  // the inflated data each row has one more byte in front, its filter type.
  const size_t stride = (static_cast<size_t>(width) * depth + 7) / 8;
  std::vector<uint8_t> raw;
  if (!Inflate(compressed, raw, (stride + 1) * height)) return Fail(reason, "bad image data");

  Framebuffer picture;
  picture.Reset(static_cast<int>(width), static_cast<int>(height));
  std::vector<uint8_t> previous(stride, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    uint8_t* line = &raw[y * (stride + 1) + 1];
    // Palette pictures count one byte as the left neighbour's distance.
    for (size_t i = 0; i < stride; ++i) {
      // `line[i - 1]` is already unfiltered because the row is decoded from left to right in
      // place. Neighbours outside the picture count as 0, which is why `previous` starts as zeros.
      const int a = i ? line[i - 1] : 0, b = previous[i], c = i ? previous[i - 1] : 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          line[i] = static_cast<uint8_t>(line[i] + a);
          break;
        case 2:
          line[i] = static_cast<uint8_t>(line[i] + b);
          break;
        case 3:
          // The sum is taken as int, so it can pass 255 before it is halved; only the final result
          // wraps to a byte.
          line[i] = static_cast<uint8_t>(line[i] + (a + b) / 2);
          break;
        case 4:
          line[i] = static_cast<uint8_t>(line[i] + Paeth(a, b, c));
          break;
        default:
          return Fail(reason, "bad filter");
      }
    }
    previous.assign(line, line + stride);
    const int perByte = 8 / depth;
    const int mask = (1 << depth) - 1;
    for (uint32_t x = 0; x < width; ++x) {
      // The leftmost pixel sits in the highest bits. At depth 4, pixel 0 gives a shift of 4 and
      // pixel 1 a shift of 0.
      const int shift = 8 - depth * (static_cast<int>(x % perByte) + 1);
      const size_t entry = (line[x / perByte] >> shift) & mask;
      if (entry >= indexOfEntry.size() || indexOfEntry[entry] < 0) {
        return Fail(reason, "a colour outside the 16-colour palette");
      }
      picture.Set(static_cast<int>(x), static_cast<int>(y),
                  static_cast<uint8_t>(indexOfEntry[entry]));
    }
  }
  // The picture is handed over only when every row has decoded, so the caller never sees a partial
  // one.
  out = std::move(picture);
  return true;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ReadPng(const std::string& path, Framebuffer& out, std::string* reason) {
  // Opened once just to tell a missing file from a bad one: ReadFileBytes would return no bytes
  // for it, and the reason would be a missing signature.
  std::ifstream probe(path, std::ios::binary);
  if (!probe) {
    out = Framebuffer{};
    return Fail(reason, "cannot open " + path);
  }
  return DecodePalettePng(ReadFileBytes(path), out, reason);
}

}  // namespace dz::test
