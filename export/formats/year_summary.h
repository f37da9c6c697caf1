// --year-summary: the yearly report's figures as text or CSV, one row per
// wearer with the twelve months, the year and the flags.
#pragma once
#include <string>

#include "export/formats/table.h"
#include "export/register/year_figures.h"

namespace dz::kex {

// Text: doses in mSv with two decimals, "≥" before a lower bound.  It fits a
// console of 100 columns: each wearer takes two lines, January to June and
// July to December, the flags beside the second or on a line of their own;
// `wide` puts all twelve months and the flags on one line (159 columns).
std::string YearSummaryText(const YearFigures& y, const Levels& levels, bool wide = false);
// CSV (CR LF): doses in uSv with four decimals as the other CSV outputs, a
// lower_bound column for each, the flags as 0/1 columns.
std::string YearSummaryCsv(const YearFigures& y, const Levels& levels);
// The table that CSV and the spreadsheet are written from.
Table YearSummaryTable(const YearFigures& y, const Levels& levels);

}  // namespace dz::kex
