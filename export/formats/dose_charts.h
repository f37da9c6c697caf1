// The dose charts: a wearer's cumulative dose over the year with the limit
// and the investigation level, the year's monthly doses as bars, and one
// read-out's dose and dose rate over its time.  Each is built as a Drawing
// (svg_chart.h), so the page, the .svg and the .png show the same picture.
#pragma once
#include "export/formats/svg_chart.h"
#include "export/readout/read_out.h"
#include "export/register/year_figures.h"

namespace dz::kex {

// The cumulative dose from 1 January: month ticks, an axis in mSv, the limit
// and the year's investigation level as lines, a dot at each read-out.
Drawing CumulativeChart(const ReportWearer& w, int year, const Levels& levels);
// Twelve bars, one a month, with the month's investigation level as a line.
Drawing MonthBarsChart(const ReportWearer& w, const Levels& levels);
// The dose (uSv) and the dose rate (uSv/h) over the read-out's records, on
// one time axis of real dates.  Records of an unknown date are left out;
// false when none is left.
bool ReadOutChart(const ReadOut& r, Drawing& out, std::string& reason);

// The round step for an axis from 0 to `top` with about `ticks` ticks (1, 2
// or 5 times a power of ten).
double NiceStep(double top, int ticks);
// "1.25" of a number with the decimals a step of `step` needs.
std::string AxisNumber(double v, double step);
// The ink of a figure that is only estimated or only a lower bound, else `plain`.
Ink FigureInk(const Dose& d, Ink plain);
// A dose in mSv with two decimals, "≥ " in front of a lower bound.
std::string MsvText(const Dose& d);

}  // namespace dz::kex
