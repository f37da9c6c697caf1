// A table as the exporter writes it: named columns and rows of typed cells.
// Every table output (the records of read-outs, the register's lists, the
// year summary) is built once as a Table; the CSV writer and the spreadsheet
// writer both write from it, each in its own way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/readout/instant.h"

namespace dz::kex {

struct Cell {
  enum class Kind {
    Empty,    // nothing: an optional value that is not there
    Text,     // a name or a word, as it is
    Integer,  // a count or a number
    Decimal,  // a dose, step or rate, shown with four decimals
    Time,     // an instant, shown in local time with its offset
    Flag,     // a yes or no, written true/false
    Bit,      // a yes or no, written 1/0
  };
  Kind kind = Kind::Empty;
  std::string text;
  int64_t integer = 0;
  double number = 0;
  Instant at = 0;
  bool yes = false;
};

inline Cell TextCell(std::string text) {
  Cell c;
  c.kind = Cell::Kind::Text;
  c.text = std::move(text);
  return c;
}
inline Cell IntegerCell(int64_t n) {
  Cell c;
  c.kind = Cell::Kind::Integer;
  c.integer = n;
  return c;
}
inline Cell IntegerCell(const std::optional<int64_t>& n) {
  return n ? IntegerCell(*n) : Cell{};
}
inline Cell DecimalCell(double v) {
  Cell c;
  c.kind = Cell::Kind::Decimal;
  c.number = v;
  return c;
}
inline Cell TimeCell(const std::optional<Instant>& at) {
  Cell c;
  if (!at) return c;
  c.kind = Cell::Kind::Time;
  c.at = *at;
  return c;
}
inline Cell FlagCell(bool yes) {
  Cell c;
  c.kind = Cell::Kind::Flag;
  c.yes = yes;
  return c;
}
inline Cell BitCell(bool yes) {
  Cell c;
  c.kind = Cell::Kind::Bit;
  c.yes = yes;
  return c;
}

struct Table {
  std::string sheet;                 // the spreadsheet's sheet name
  std::vector<std::string> columns;  // the header row
  std::vector<std::vector<Cell>> rows;
};

}  // namespace dz::kex
