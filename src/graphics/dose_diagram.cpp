#include "graphics/dose_diagram.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "graphics/graphics_startup.h"
#include "graphics/palette_test.h"
#include "surface/graphics_library.h"
#include "text/format.h"

namespace dz {

namespace {

// Rows 737 and 740 hold the record markers whatever the mode: on the two
// smaller screens they lie below the picture, and the dotted lines run to
// the bottom edge.
constexpr int16_t kMarkerLineEnd = 737;
constexpr int16_t kMarkerTextRow = 740;

int32_t ElapsedSeconds(const EventRecord& r) {
  return static_cast<int32_t>(r.Hours()) * 3600 + r.Minutes() * 60 + r.Seconds();
}

// A position as the library takes it.  Positions are worked out in 64 bits so
// that no product wraps; one outside the signed 16-bit range is off every
// screen and gets no place at all, rather than wrapping onto the picture.
std::optional<int16_t> Coordinate(std::optional<int64_t> v) {
  if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(*v);
}

// What the first pass finds over the whole log.
struct Extremes {
  int32_t maxTotal = 0;
  int32_t maxStep = 0;
  int32_t minStep = std::numeric_limits<int32_t>::max();
  int32_t maxTime = 0;
};

Extremes FindExtremes(const EventLog& log, int count) {
  Extremes e;
  int32_t previousOrdinary = 0;
  for (int l = 1; l <= count; ++l) {
    const EventRecord& r = log.At(l);
    const int32_t total = r.Total();
    if (total > e.maxTotal) e.maxTotal = total;
    if (r.IsSpecial()) continue;
    const int32_t step = total - previousOrdinary;
    previousOrdinary = total;
    if (step > e.maxStep) e.maxStep = step;
    if (step < e.minStep) e.minStep = step;
    const int32_t elapsed = ElapsedSeconds(r);
    if (elapsed > e.maxTime) e.maxTime = elapsed;
  }
  return e;
}

// The diagram's scales.  A scale whose divisor is zero has no defined
// position for anything measured on it: what lies on it is not drawn.
struct Scales {
  int64_t baseRow = 0;     // MaxY - 40: total 0 and step 0
  int64_t rowSpan = 0;     // MaxY - 44: from the base row up to row 4
  int64_t labelSpan = 0;   // MaxY - 50: the MinStep label's scale
  int64_t columnUnit = 0;  // (MaxX - 25) div 50
  Extremes e;

  std::optional<int64_t> TotalRow(int32_t total) const {
    if (e.maxTotal == 0) return std::nullopt;
    return baseRow - rowSpan * total / e.maxTotal;
  }
  std::optional<int64_t> StepRow(int32_t step) const {
    if (e.maxStep == 0) return std::nullopt;
    return baseRow - rowSpan * step / e.maxStep;
  }
  std::optional<int64_t> MinStepLabelRow() const {
    if (e.maxStep == 0) return std::nullopt;
    return baseRow - labelSpan * e.minStep / e.maxStep;
  }
  std::optional<int64_t> Column(int32_t elapsed) const {
    const int32_t timeUnit = e.maxTime / 50;
    if (timeUnit == 0) return std::nullopt;
    return columnUnit * elapsed / timeUnit;
  }
};

void PutPixelAt(GraphicsLibrary& g, std::optional<int64_t> x, std::optional<int64_t> y,
                int16_t colour) {
  const auto cx = Coordinate(x);
  const auto cy = Coordinate(y);
  if (cx && cy) g.PutPixel(*cx, *cy, colour);
}

void TextAt(GraphicsLibrary& g, std::optional<int64_t> x, std::optional<int64_t> y,
            const std::string& text) {
  const auto cx = Coordinate(x);
  const auto cy = Coordinate(y);
  if (cx && cy) g.OutTextXY(*cx, *cy, text);
}

}  // namespace

Key ShowDoseDiagram(Program& p) {
  // The log holds 4064 records at most; a larger count is never read past it.
  const int count = std::min<int>(p.data.EventCount, kMaxEventRecords);
  if (count < 1) return {};
  if (!OpenGraphics(p)) return {};
  GraphicsLibrary& g = *p.svc.graphics;
  DrawPromptAndColourStrip(p);

  const uint16_t maxX = p.graphics.MaxX;
  const uint16_t maxY = p.graphics.MaxY;
  const EventLog& log = p.data.Log;
  Scales s;
  // Differences of MaxX and MaxY are formed in 16 bits, widened without sign.
  s.baseRow = static_cast<uint16_t>(maxY - 40);
  s.rowSpan = static_cast<uint16_t>(maxY - 44);
  s.labelSpan = static_cast<uint16_t>(maxY - 50);
  s.columnUnit = static_cast<uint16_t>(maxX - 25) / 50;
  s.e = FindExtremes(log, count);
  const int64_t tickRow = static_cast<uint16_t>(maxY - 37);

  // Scale labels: the largest and smallest step on the right, the largest
  // total in yellow on the left.
  const int64_t labelColumn = static_cast<uint16_t>(maxX - 60);
  TextAt(g, labelColumn, 1, FormatInt(s.e.maxStep));
  TextAt(g, labelColumn, s.MinStepLabelRow(), FormatInt(s.e.minStep));
  g.SetColor(14);
  TextAt(g, 10, 1, FormatInt(s.e.maxTotal));

  int32_t previousAny = 0;
  int32_t previousOrdinary = 0;
  std::optional<int64_t> column;  // X: kept from one record to the next
  for (uint16_t l = 1; l <= count; ++l) {
    const EventRecord& r = log.At(l);
    const int32_t total = r.Total();
    if (l % 100 == 0) {
      // Every hundredth record: its number and a dotted line, in the column
      // of the record before it.
      g.SetColor(15);
      TextAt(g, column ? std::optional<int64_t>(*column - 10) : std::nullopt, kMarkerTextRow,
             FormatInt(l));
      g.SetColor(8);
      g.SetLineStyle(line_style::kUserBits, 1, 1);
      if (const auto x = Coordinate(column)) g.Line(*x, 0, *x, kMarkerLineEnd);
    }
    const int32_t stepFromAny = total - previousAny;
    previousAny = total;
    const int16_t tickColour = r.Hours() % 24 == 0 ? 10 : 8;
    column = s.Column(ElapsedSeconds(r));

    PutPixelAt(g, column, s.TotalRow(total), 14);
    if (r.IsSpecial()) {
      const auto row = s.StepRow(stepFromAny);
      PutPixelAt(g, column, row, 13);
      PutPixelAt(g, 1, row, 12);
      PutPixelAt(g, column, s.baseRow, 9);
    } else {
      const int32_t step = total - previousOrdinary;
      previousOrdinary = total;
      const auto row = s.StepRow(step);
      PutPixelAt(g, column, row, 15);
      PutPixelAt(g, 0, row, 11);
      PutPixelAt(g, column, tickRow, tickColour);
    }
  }

  const Key closing = WaitGraphicsKey(p);
  CloseGraphics(p);
  return closing;
}

}  // namespace dz
