// CSV of the exporter's tables (RFC 4180): a header row, then one row per
// line of the table, fields with the separator, a quote or a line end
// quoted, lines ended by CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "export/formats/table.h"
#include "export/readout/read_out.h"

namespace dz::kex {

// How the fields are written: the plain CSV of the exporter (',' between
// fields, '.' as the decimal point), or the one a spreadsheet set up for
// Croatian reads as it is (a byte order mark that says UTF-8, ';' between
// fields, ',' as the decimal mark).
struct CsvStyle {
  char separator = ',';
  char decimalMark = '.';
  bool byteOrderMark = false;
};
constexpr CsvStyle kPlainCsv{};
constexpr CsvStyle kExcelCsv{';', ',', true};

// The whole table as CSV.
std::string TableCsv(const Table& table, const CsvStyle& style = kPlainCsv);
// The records of the read-outs, one row per record.
Table ReadOutsTable(const std::vector<ReadOut>& readOuts);
// Appends one text field, quoted when it must be; one that starts with = + -
// @, a tab or a CR gets a single quote in front and is quoted, so that no
// spreadsheet runs it as a formula.
void AppendCsvField(std::string_view text, std::string& out, char separator = ',');
// A dose, step or rate: fixed point with four decimals, '.' as the point.
std::string Decimal4(double v);

}  // namespace dz::kex
