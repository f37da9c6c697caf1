// A table as a spreadsheet (.xlsx, Office Open XML) of one sheet: numbers
// as numbers, doses with four decimals, instants as dates in local time with
// the zone's offset in a column of its own, yes and no as booleans, the
// header row frozen at the top and each column as wide as what it holds.
#pragma once
#include <string>

#include "export/formats/table.h"

namespace dz::kex {

// The workbook's bytes.  False with `reason` when it cannot be made.
bool XlsxWorkbook(const Table& table, std::string& bytes, std::string& reason);
// Whether an output path names a spreadsheet (ends with .xlsx, in any case).
bool IsXlsxPath(const std::string& path);

}  // namespace dz::kex
