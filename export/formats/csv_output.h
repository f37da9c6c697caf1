// CSV of read-outs (RFC 4180): a header row, then one row per record, fields
// with a comma, a quote or a line end quoted, lines ended by CR LF.
#pragma once
#include <string>
#include <string_view>

#include "export/readout/read_out.h"

namespace dz::kex {

// Appends the header row.
void AppendCsvHeader(std::string& out);
// Appends one row per record of the read-out.
void AppendCsvRows(const ReadOut& r, std::string& out);
// Appends one text field, quoted when it must be; one that starts with = + -
// @, a tab or a CR gets a single quote in front and is quoted, so that no
// spreadsheet runs it as a formula.
void AppendCsvField(std::string_view text, std::string& out);
// A dose, step or rate: fixed point with four decimals, '.' as the point.
std::string Decimal4(double v);

}  // namespace dz::kex
