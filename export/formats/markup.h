// Text in the HTML page and the SVG charts: what comes from outside the
// program (names above all) as VisibleText of text/utf8.h shows it, with the
// characters of markup as entities; a name isolated in <bdi> as well.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace dz::kex {

// `text` with &, <, > and quotes as entities, after VisibleText (bytes that
// are no UTF-8 as U+FFFD, bidirectional controls written out as <U+202E>).
std::string MarkupText(std::string_view text);
// A name in the page: MarkupText isolated in <bdi>, so that a name written
// right to left cannot reorder the cells and words beside it.
std::string MarkupName(std::string_view name);

// A column of a table: its heading (the program's own words, not escaped),
// and whether it holds figures, which stand right-aligned.
struct Column {
  const char* heading;
  bool figures = false;
};
// A table's head: "<thead><tr><th>...</th>...</tr></thead>\n".
std::string Head(std::initializer_list<Column> columns);

}  // namespace dz::kex
