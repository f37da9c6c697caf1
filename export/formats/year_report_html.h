// The yearly dose report as one static HTML5 page in Croatian: an overview
// of the wearers, a page for each with the cumulative chart, the monthly
// bars and the read-outs, the dosimeters not read out for a while, and a
// footer.  Inline CSS and SVG only: no scripts, nothing fetched; it prints
// on A4 one wearer a page and reads on a phone.
#pragma once
#include <string>

#include "export/register/year_figures.h"

namespace dz::kex {

struct ReportContext {
  std::string archive;  // the archive as named on the command line
  std::string madeAt;   // "YYYY-MM-DDThh:mm:ss", local time: the report's "now"
  std::string version;  // the program version
};

// The page.  Dosimeters whose latest read-out is more than levels.unreadDays
// days before `madeAt` are listed as unread.
std::string YearReportHtml(const YearFigures& y, const Levels& levels, const ReportContext& c);

// The dosimeters not read out for more than `days` days before `now`, oldest first.
std::vector<DosimeterSeen> UnreadDosimeters(const std::vector<DosimeterSeen>& all,
                                            const std::string& now, int days);
// Whole days from the local date of `earlier` to that of `later` (the
// report's "now", local wall clock); nullopt when `later` is no time.
std::optional<long> DaysBetween(Instant earlier, const std::string& later);

}  // namespace dz::kex
