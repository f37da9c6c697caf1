/*
 * Paints a chart drawing into a framebuffer of palette indices. Rasterise clears the picture and
 * visits the items in order, so later items cover earlier ones. Each kind of item is rounded from
 * real coordinates to pixels and drawn through Plot, which drops what falls outside, so the shapes
 * need no clipping of their own.
 */
#include "export/formats/chart_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "surface/bitmap_font.h"
#include "text/cp852.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

// Palette indices of the inks (surface/framebuffer.h's default palette).
uint8_t InkIndex(Ink ink) {
  switch (ink) {
    case Ink::Text:
    case Ink::Axis:
      return 0;
    case Ink::Faint:
      return 8;
    case Ink::Grid:
      return 7;
    case Ink::Curve:
    case Ink::Mark:
      return 1;
    case Ink::Limit:
      return 4;
    case Ink::Investigate:
    case Ink::BarFlagged:
      return 6;
    case Ink::Bar:
      return 9;
    case Ink::Rate:
      return 2;
    case Ink::Estimated:
      return 13;
    case Ink::LowerBound:
      return 5;
  }
  return 0;
}

void Plot(Framebuffer& fb, int x, int y, uint8_t c) {
  if (fb.Contains(x, y)) fb.Set(x, y, c);
}

// Bresenham's line, both ends included. From (0,0) to (4,2) it sets (0,0), (1,1), (2,1), (3,2) and
// (4,2).
void Segment(Framebuffer& fb, double fx1, double fy1, double fx2, double fy2, uint8_t c,
             bool dashed, int thickness) {
  int x1 = static_cast<int>(std::lround(fx1)), y1 = static_cast<int>(std::lround(fy1));
  const int x2 = static_cast<int>(std::lround(fx2)), y2 = static_cast<int>(std::lround(fy2));
  // dy is kept negative, so `err` can weigh both axes with additions alone.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy, step = 0;
  for (;;) {
    // Dashes are six steps drawn and four left out. Extra thickness grows downwards on flat lines
    // and to the right on steep ones, across the line's main direction.
    if (!dashed || step % 10 < 6)
      for (int t = 0; t < thickness; ++t)
        Plot(fb, dx >= -dy ? x1 : x1 + t, dx >= -dy ? y1 + t : y1, c);
    ++step;
    if (x1 == x2 && y1 == y2) break;
    // Both tests use the same e2, taken before `err` changes, so one step may move in x and y
    // together.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// The byte of the 8x8 font for a character of a label: ASCII as it is, the
// Croatian letters by their code page 852 bytes (the font draws them), µ as u
// and anything else as the font's box.
char FontByteOf(char32_t c) {
  if (c == U'µ') return 'u';
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  switch (c) {
    case U'Č':
    case U'Ć':
    case U'Đ':
    case U'Š':
    case U'Ž':
    case U'č':
    case U'ć':
    case U'đ':
    case U'š':
    case U'ž': {
      std::string utf8;
      AppendUtf8(utf8, c);
      // The converter works on strings, so the letter goes through UTF-8; a result that is not
      // exactly one byte falls through to the box.
      const std::optional<std::string> byte = Utf8ToCp852(utf8);
      if (byte && byte->size() == 1) return (*byte)[0];
      break;
    }
    default:
      break;
  }
  return '\x7F';
}

void Label(Framebuffer& fb, const ChartLabel& t) {
  std::string ascii;
  // The loop header has no step of its own: after a failed decode a box is added and `at` moves on
  // by one byte.
  for (size_t at = 0; at < t.text.size();) {
    const auto c = DecodeUtf8(t.text, at);
    if (!c) {
      ++at;
      ascii += '\x7F';
      continue;
    }
    // Becomes two characters, so it must be replaced before the length is measured for the anchor.
    if (*c == U'≥') {
      ascii += ">=";
      continue;
    }
    ascii += FontByteOf(*c);
  }
  // Each character is 8 pixels wide: five make 40, so the shift is 20 for a middle anchor and 40
  // for an end anchor.
  const int length = static_cast<int>(ascii.size()) * 8;
  const int shift = t.anchor == Anchor::Start    ? 0
                    : t.anchor == Anchor::Middle ? length / 2
                                                 : length;
  const int x0 = static_cast<int>(std::lround(t.x)), y0 = static_cast<int>(std::lround(t.y));
  const uint8_t c = InkIndex(t.ink);
  for (size_t i = 0; i < ascii.size(); ++i) {
    const GlyphRows& rows = Glyph(static_cast<uint8_t>(ascii[i]));
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        if (!(rows[row] & (0x80 >> col))) continue;
        // `across` runs from -7 to 0, which puts the lowest glyph row on the label's y. Vertical
        // labels swap the axes and read upwards.
        const int along = static_cast<int>(i) * 8 + col - shift, across = row - 7;
        if (t.vertical)
          Plot(fb, x0 + across, y0 - along, c);
        else
          Plot(fb, x0 + along, y0 + across, c);
      }
  }
}

struct RasterItem {
  Framebuffer& fb;
  void operator()(const ChartLine& l) const {
    const int thick = l.ink == Ink::Limit || l.ink == Ink::Investigate ? 2 : 1;
    Segment(fb, l.x1, l.y1, l.x2, l.y2, InkIndex(l.ink), l.dashed, thick);
  }
  void operator()(const ChartPolyline& p) const {
    // Starts at the second point, so a polyline with fewer than two points draws nothing.
    for (size_t i = 1; i < p.points.size(); ++i)
      Segment(fb, p.points[i - 1].first, p.points[i - 1].second, p.points[i].first,
              p.points[i].second, InkIndex(p.ink), false, 2);
  }
  void operator()(const ChartBox& b) const {
    const int x0 = static_cast<int>(std::lround(b.x)), y0 = static_cast<int>(std::lround(b.y));
    // The far edge is rounded as a sum, not the width alone, so touching boxes leave no gap: x 1.4
    // with width 2.2 fills columns 1 to 3, and a box at 3.6 starts at 4.
    const int x1 = static_cast<int>(std::lround(b.x + b.width)),
              y1 = static_cast<int>(std::lround(b.y + b.height));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Plot(fb, x, y, InkIndex(b.ink));
  }
  void operator()(const ChartDot& d) const {
    const int r = static_cast<int>(std::lround(d.radius));
    const int cx = static_cast<int>(std::lround(d.x)), cy = static_cast<int>(std::lround(d.y));
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) Plot(fb, cx + x, cy + y, InkIndex(d.ink));
  }
  void operator()(const ChartLabel& t) const { Label(fb, t); }
};

}  // namespace

void Rasterise(const Drawing& d, Framebuffer& out) {
  out.Reset(d.width, d.height);
  // The background is index 15, which InkIndex returns for no ink. The fill follows Reset because
  // it covers the pixels of the new size.
  std::fill(out.pixels.begin(), out.pixels.end(), uint8_t{15});
  for (const ChartItem& item : d.items) std::visit(RasterItem{out}, item);
}

}  // namespace dz::kex
