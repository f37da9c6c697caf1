// --year-summary: the yearly report's figures as text or CSV, one row per
// wearer with the twelve months, the year and the flags.
#pragma once
#include <string>

#include "export/register/year_figures.h"

namespace dz::kex {

// Text: doses in mSv with two decimals, "≥" before a lower bound.
std::string YearSummaryText(const YearFigures& y, const Levels& levels);
// CSV (CR LF): doses in uSv with four decimals as the other CSV outputs, a
// lower_bound column for each, the flags as 0/1 columns.
std::string YearSummaryCsv(const YearFigures& y, const Levels& levels);

}  // namespace dz::kex
