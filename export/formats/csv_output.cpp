/*
 * Turns a table into CSV text in memory, and the records of read-outs into such a table. Cells are
 * written by kind: text goes through the quoting of AppendCsvField, as the column headings do,
 * while numbers, times and flags go out bare. ReadOutsTable knows no style; TableCsv applies it
 * when the table is written. A style needs a separator that differs from its decimal mark, since a
 * bare decimal would otherwise split into two fields.
 */
#include "export/formats/csv_output.h"

#include "export/readout/local_time.h"
#include "text/format.h"

namespace dz::kex {
namespace {

void AppendCell(const Cell& c, const CsvStyle& style, std::string& out) {
  switch (c.kind) {
    case Cell::Kind::Empty:
      return;
    case Cell::Kind::Text:
      AppendCsvField(c.text, out, style.separator);
      return;
    case Cell::Kind::Integer:
      out += std::to_string(c.integer);
      return;
    // Decimal4 gives a point whatever the style, so the mark is swapped here: 0.25 becomes
    // "0,2500" under kExcelCsv. A number skips AppendCsvField, so a leading minus gets no single
    // quote and the cell stays numeric.
    case Cell::Kind::Decimal: {
      std::string figure = Decimal4(c.number);
      for (char& ch : figure)
        if (ch == '.') ch = style.decimalMark;
      out += figure;
      return;
    }
    case Cell::Kind::Time:
      out += IsoLocal(c.at);
      return;
    case Cell::Kind::Flag:
      out += c.yes ? "true" : "false";
      return;
    case Cell::Kind::Bit:
      out += c.yes ? '1' : '0';
      return;
  }
}

}  // namespace

void AppendCsvField(std::string_view text, std::string& out, char separator) {
  // A field a spreadsheet would take for a formula (a user name "=cmd|...")
  // is defused as OWASP describes: a single quote before it, and quoted.
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  // find_first_of reads this array as a C string, so the '\0' has to stay at its end.
  const char quoted[] = {separator, '"', '\r', '\n', '\0'};
  if (!formula && text.find_first_of(quoted) == std::string_view::npos) {
    out += text;
    return;
  }
  // Quotes inside the text are doubled, so =A"B comes out as "'=A""B".
  out += '"';
  if (formula) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string Decimal4(double v) {
  return FormatReal(v, 0, 4);
}

std::string TableCsv(const Table& table, const CsvStyle& style) {
  std::string out = style.byteOrderMark ? "\xEF\xBB\xBF" : "";
  // An estimate of 16 bytes a cell that spares regrowth; longer cells still fit, as the string
  // grows.
  out.reserve(64 + table.rows.size() * 16 * (table.columns.size() + 1));
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i) out += style.separator;
    AppendCsvField(table.columns[i], out, style.separator);
  }
  out += "\r\n";
  for (const std::vector<Cell>& row : table.rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      // The separator precedes each cell but the first, so an Empty cell keeps its column: 1,
      // Empty, 2 gives "1,,2".
      if (i) out += style.separator;
      AppendCell(row[i], style, out);
    }
    out += "\r\n";
  }
  return out;
}

Table ReadOutsTable(const std::vector<ReadOut>& readOuts) {
  Table t;
  t.sheet = "records";
  // The order here pairs with the cells of each row pushed below; a column added in one place must
  // go to the same position in the other.
  t.columns = {"file",
               "dosimeter",
               "user",
               "record",
               "time",
               "impulses",
               "dose_usv",
               "step_usv",
               "rate_usv_h",
               "kind",
               "special_seconds",
               "unit_in_file",
               "factor_c",
               "period_start",
               "readout_time",
               "wearer",
               "lower_bound"};
  size_t records = 0;
  for (const ReadOut& r : readOuts) records += r.records.size();
  t.rows.reserve(records);
  for (const ReadOut& r : readOuts) {
    const std::string user = UserText(r.file.summary);
    // saturatedRecord is compared with the index from 0, not with the record's own number: at 3,
    // rows 0 to 2 are exact and row 3 onwards are lower bounds. A read-out without records adds no
    // row.
    for (size_t i = 0; i < r.records.size(); ++i) {
      const DoseRecord& d = r.records[i];
      // What tells one read-out and measuring period from another, and lets
      // a reader recompute each dose: factor C, the period's start, the
      // read-out.
      t.rows.push_back(
          {TextCell(r.name), IntegerCell(r.file.summary.dosimeter), TextCell(user),
           IntegerCell(d.number), TimeCell(d.instant), IntegerCell(d.impulses),
           DecimalCell(d.doseUsv), DecimalCell(d.stepUsv),
           d.rateUsvH ? DecimalCell(*d.rateUsvH) : Cell{},
           TextCell(d.special ? "special" : "ordinary"), IntegerCell(d.specialSeconds),
           TextCell(UnitName(r.file.summary.unit)), IntegerCell(r.factorC),
           TimeCell(r.startInstant), TimeCell(r.readOutInstant), TextCell(user),
           FlagCell(r.saturatedRecord && i >= static_cast<size_t>(*r.saturatedRecord))});
    }
  }
  return t;
}

}  // namespace dz::kex
