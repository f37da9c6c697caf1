/*
 * Builds pieces of page source. Text goes through VisibleText first and then, character by
 * character, through the entity switch, which MarkupName reuses.
 */
#include "export/formats/markup.h"

#include "text/utf8.h"

namespace dz::kex {

std::string MarkupText(std::string_view text) {
  const std::string visible = VisibleText(text);
  std::string out;
  out.reserve(visible.size());
  // One pass over a separate copy, so the & of an entity already written is not escaped again:
  // a<b&c gives a&lt;b&amp;c.
  for (char c : visible) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters have no place in XML text, not even escaped.
        out += static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' ? '?' : c;
    }
  }
  return out;
}

// The tags go on after the escaping, or they would show as text.
std::string MarkupName(std::string_view name) {
  return "<bdi>" + MarkupText(name) + "</bdi>";
}

std::string Head(std::initializer_list<Column> columns) {
  std::string row = "<thead><tr>";
  for (const Column& c : columns)
    row += std::string(c.figures ? "<th class=\"n\">" : "<th>") + c.heading + "</th>";
  return row + "</tr></thead>\n";
}

}  // namespace dz::kex
