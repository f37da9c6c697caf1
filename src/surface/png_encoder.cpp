#include "surface/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <limits>

namespace dz {

namespace {

// zlib's own output is deterministic for given parameters; these are the
// ones libpng uses for an unfiltered palette picture.
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
constexpr int kMemLevel = 8;
constexpr int kMaxWindowBits = 15;
// libpng writes a new IDAT chunk each time its 8 KiB deflate buffer fills.
constexpr size_t kIdatSize = 8192;
// deflate needs this much window beyond the data to see all of it.
constexpr size_t kMinLookahead = 262;

void SetReason(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
}

void PutUint32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Appends one chunk: length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
  PutUint32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutUint32(out, static_cast<uint32_t>(crc));
}

// The smallest window that still sees the whole of a small picture's data,
// as libpng chooses it: deflate runs with one that also holds its lookahead.
int DeflateWindowBits(size_t dataSize) {
  int bits = kMaxWindowBits;
  if (dataSize <= 16384) {
    size_t half = size_t{1} << (bits - 1);
    while (dataSize + kMinLookahead <= half) {
      half >>= 1;
      --bits;
    }
  }
  return bits;
}

// The zlib header may then announce the smaller window that inflate needs
// (without the lookahead); its check bits are recomputed to match.
void NarrowZlibHeader(uint8_t* header, size_t dataSize) {
  if (dataSize > 16384) return;
  unsigned cmf = header[0];
  if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
  unsigned info = cmf >> 4;
  size_t half = size_t{1} << (info + 7);
  if (dataSize > half) return;
  do {
    half >>= 1;
    --info;
  } while (info > 0 && dataSize <= half);
  cmf = (cmf & 0x0f) | (info << 4);
  header[0] = static_cast<uint8_t>(cmf);
  unsigned flg = header[1] & 0xe0;
  flg += 0x1f - ((cmf << 8) + flg) % 0x1f;
  header[1] = static_cast<uint8_t>(flg);
}

// The rows as PNG wants them: a filter byte (0, none) and two pixels a byte,
// the left one in the high nibble.
std::vector<uint8_t> PackedRows(const Framebuffer& screen) {
  const size_t rowBytes = (static_cast<size_t>(screen.width) + 1) / 2;
  std::vector<uint8_t> raw((rowBytes + 1) * static_cast<size_t>(screen.height), 0);
  for (int y = 0; y < screen.height; ++y) {
    uint8_t* row = raw.data() + static_cast<size_t>(y) * (rowBytes + 1) + 1;
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t index = screen.At(x, y);
      row[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(index << 4) : index;
    }
  }
  return raw;
}

// Compresses `raw` into IDAT chunks appended to `out`.  On failure returns
// false with `reason` set; `out` then holds a partial stream.
bool PutImageData(std::vector<uint8_t>& out, std::vector<uint8_t>& raw, std::string* reason) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, kLevel, Z_DEFLATED, DeflateWindowBits(raw.size()), kMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    SetReason(reason, z.msg ? z.msg : "zlib cannot start");
    return false;
  }
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  std::array<uint8_t, kIdatSize> buffer;
  bool first = true;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    status = deflate(&z, Z_FINISH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const size_t produced = buffer.size() - z.avail_out;
    if (first && produced >= 2) {
      NarrowZlibHeader(buffer.data(), raw.size());
      first = false;
    }
    if (produced) PutChunk(out, "IDAT", buffer.data(), produced);
  }
  const bool ok = status == Z_STREAM_END;
  if (!ok) SetReason(reason, z.msg ? z.msg : "zlib cannot compress the picture");
  deflateEnd(&z);
  return ok;
}

}  // namespace

bool EncodePng(const Framebuffer& screen, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  if (screen.width <= 0 || screen.height <= 0) {
    SetReason(reason, "empty picture");
    return false;
  }
  const size_t pixels = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
  if (screen.pixels.size() != pixels) {
    SetReason(reason, "the picture's pixels do not fill its size");
    return false;
  }
  for (const uint8_t index : screen.pixels) {
    if (index > 15) {
      SetReason(reason, "a pixel outside the 16-colour palette");
      return false;
    }
  }
  // zlib takes at most 4 GiB at once; a screen is a few hundred KiB.
  if ((static_cast<size_t>(screen.width) / 2 + 2) * static_cast<size_t>(screen.height) >
      std::numeric_limits<uInt>::max()) {
    SetReason(reason, "picture too large");
    return false;
  }

  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.assign(kSignature, kSignature + sizeof kSignature);

  std::vector<uint8_t> header;
  PutUint32(header, static_cast<uint32_t>(screen.width));
  PutUint32(header, static_cast<uint32_t>(screen.height));
  // 4 bits a pixel, palette colours, deflate, no filtering choice, not interlaced.
  header.insert(header.end(), {4, 3, 0, 0, 0});
  PutChunk(out, "IHDR", header.data(), header.size());

  // The colours are sRGB, rendered for perception.
  const uint8_t intent = 0;
  PutChunk(out, "sRGB", &intent, 1);

  std::vector<uint8_t> colours;
  for (const Rgb& c : DefaultPalette()) colours.insert(colours.end(), {c.r, c.g, c.b});
  PutChunk(out, "PLTE", colours.data(), colours.size());

  std::vector<uint8_t> raw = PackedRows(screen);
  if (!PutImageData(out, raw, reason)) {
    out.clear();
    return false;
  }
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace dz
