/*
 * Turns a Drawing into SVG text. SvgOf writes the opening element, the title and a white ground,
 * then visits the items in order, and SvgItem appends one element for each to the same string.
 * Coordinates go through Num and colours through InkColour. Since SVG paints in document order, a
 * later item covers an earlier one.
 */
#include "export/formats/svg_chart.h"

#include <cmath>
#include <cstdio>

#include "export/formats/markup.h"

namespace dz::kex {
namespace {

// Coordinates with one decimal: enough for a screen, short in a page of 500 charts.
std::string Num(double v) {
  char text[32];
  // Rounding can leave a negative zero: -0.04 becomes -0, which would print as "-0.0". The
  // comparison with 0 holds for it too, so plain 0.0 is printed.
  const double rounded = std::round(v * 10) / 10;
  std::snprintf(text, sizeof text, "%.1f", rounded == 0 ? 0.0 : rounded);
  std::string s = text;
  // Whole numbers lose their decimal: 12.04 gives "12.0" and then "12", while 12.36 stays "12.4".
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

const char* AnchorName(Anchor a) {
  switch (a) {
    case Anchor::Start:
      return "start";
    case Anchor::Middle:
      return "middle";
    case Anchor::End:
      return "end";
  }
  return "start";
}

// Holds the output by reference, so the const operators can still append to the caller's string.
struct SvgItem {
  std::string& out;
  void operator()(const ChartLine& l) const {
    // Limit and Investigate lines are drawn 1.5 wide; the others carry no width and get SVG's
    // default of 1 unless a style sets it.
    out += "<line x1=\"" + Num(l.x1) + "\" y1=\"" + Num(l.y1) + "\" x2=\"" + Num(l.x2) +
           "\" y2=\"" + Num(l.y2) + "\" stroke=\"" + InkColour(l.ink) + "\"" +
           (l.dashed ? " stroke-dasharray=\"6 4\"" : "") +
           (l.ink == Ink::Limit || l.ink == Ink::Investigate ? " stroke-width=\"1.5\"" : "") +
           "/>\n";
  }
  void operator()(const ChartPolyline& p) const {
    // The std::string is needed because a literal and the pointer from InkColour cannot be added.
    out += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + std::string(InkColour(p.ink)) +
           "\" points=\"";
    // Points are written as x,y pairs with a space between them, such as "0,10 5,7.5".
    for (size_t i = 0; i < p.points.size(); ++i) {
      if (i) out += ' ';
      out += Num(p.points[i].first) + ',' + Num(p.points[i].second);
    }
    out += "\"/>\n";
  }
  void operator()(const ChartBox& b) const {
    out += "<rect x=\"" + Num(b.x) + "\" y=\"" + Num(b.y) + "\" width=\"" + Num(b.width) +
           "\" height=\"" + Num(b.height) + "\" fill=\"" + InkColour(b.ink) + "\"/>\n";
  }
  void operator()(const ChartDot& d) const {
    out += "<circle cx=\"" + Num(d.x) + "\" cy=\"" + Num(d.y) + "\" r=\"" + Num(d.radius) +
           "\" fill=\"" + InkColour(d.ink) + "\"/>\n";
  }
  void operator()(const ChartLabel& t) const {
    out += "<text x=\"" + Num(t.x) + "\" y=\"" + Num(t.y) + "\"";
    if (!t.role.empty()) out += " class=\"" + t.role + "\"";  // a fixed word of this program
    // Start is SVG's own default, so it is left out.
    if (t.anchor != Anchor::Start)
      out += std::string(" text-anchor=\"") + AnchorName(t.anchor) + "\"";
    // The turn is about the label's own point, so x and y still say where its baseline starts, or
    // its middle or end by the anchor.
    if (t.vertical) out += " transform=\"rotate(-90 " + Num(t.x) + ' ' + Num(t.y) + ")\"";
    // Ink::Text writes no fill, so such a label takes the colour it inherits.
    if (t.ink != Ink::Text) out += std::string(" fill=\"") + InkColour(t.ink) + "\"";
    out += ">" + MarkupText(t.text) + "</text>\n";
  }
};

}  // namespace

const char* InkColour(Ink ink) {
  switch (ink) {
    case Ink::Text:
      return "#202020";
    case Ink::Faint:
      return "#606060";
    case Ink::Axis:
      return "#404040";
    case Ink::Grid:
      return "#d8d8d8";
    case Ink::Curve:
      return "#1f5fa8";
    case Ink::Mark:
      return "#0b3d75";
    case Ink::Limit:
      return "#c0181e";
    case Ink::Investigate:
      return "#d07800";
    case Ink::Bar:
      return "#5b8fd0";
    case Ink::BarFlagged:
      return "#d07800";
    case Ink::Rate:
      return "#2a8a3a";
    case Ink::Estimated:
      return "#a070d0";
    case Ink::LowerBound:
      return "#7a2a00";
  }
  // Reached only by a value outside the enumerators.
  return "#000000";
}

std::string SvgOf(const Drawing& d, bool standalone) {
  std::string out;
  if (standalone) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg";
  if (standalone)
    out += " xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(d.width) +
           "\" height=\"" + std::to_string(d.height) + "\"";
  out += " viewBox=\"0 0 " + std::to_string(d.width) + ' ' + std::to_string(d.height) +
         "\" role=\"img\"";
  // In a page the style sheet sets the font (HTML checkers know no SVG font attributes).
  out += standalone ? " font-family=\"sans-serif\" font-size=\"12\">\n" : ">\n";
  out += "<title>" + MarkupText(d.title) + "</title>\n";
  // Comes before the items, or it would cover them.
  out += "<rect width=\"" + std::to_string(d.width) + "\" height=\"" + std::to_string(d.height) +
         "\" fill=\"#ffffff\"/>\n";
  // Picks the operator by the item's type; a type added to ChartItem needs one of its own, or this
  // does not compile.
  for (const ChartItem& item : d.items) std::visit(SvgItem{out}, item);
  out += "</svg>\n";
  return out;
}

}  // namespace dz::kex
