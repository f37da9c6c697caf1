// The charts' drawing: lines, polylines, boxes, dots and labels in a plain
// coordinate space (x right, y down, one unit a CSS pixel), kept in drawing
// order, and their SVG text.  The dose charts build one; the page inlines its
// SVG, --chart saves it as an .svg or rasterises it (chart_raster.h).
#pragma once
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace dz::kex {

// What a mark stands for; its colour follows from that.
enum class Ink {
  Text,
  Faint,
  Axis,
  Grid,
  Curve,
  Mark,
  Limit,
  Investigate,
  Bar,
  BarFlagged,
  Rate,
  Estimated,   // a figure with a share spread over time (a full memory)
  LowerBound,  // a figure that is only a lower bound (a saturated counter)
};
enum class Anchor { Start, Middle, End };

struct ChartLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Ink ink = Ink::Axis;
  bool dashed = false;
};
struct ChartPolyline {
  std::vector<std::pair<double, double>> points;
  Ink ink = Ink::Curve;
};
struct ChartBox {
  double x = 0, y = 0, width = 0, height = 0;
  Ink ink = Ink::Bar;
};
struct ChartDot {
  double x = 0, y = 0, radius = 3;
  Ink ink = Ink::Mark;
};
struct ChartLabel {
  double x = 0, y = 0;  // the baseline
  std::string text;     // UTF-8
  Ink ink = Ink::Text;
  Anchor anchor = Anchor::Start;
  bool vertical = false;  // turned a quarter left, reading upwards
  std::string role = {};  // a class for the page's style sheet; empty for none
};
using ChartItem = std::variant<ChartLine, ChartPolyline, ChartBox, ChartDot, ChartLabel>;

struct Drawing {
  int width = 0, height = 0;
  std::string title;  // what the chart shows, for readers that cannot see it
  std::vector<ChartItem> items;
};

// "#rrggbb" of an ink.
const char* InkColour(Ink ink);
// The drawing as an <svg> element scaled to the width it is given (viewBox),
// for inlining in HTML (whose style sheet sets the font).  `standalone` adds
// the XML declaration, the SVG namespace and the font of a file of its own.
std::string SvgOf(const Drawing& d, bool standalone);

}  // namespace dz::kex
