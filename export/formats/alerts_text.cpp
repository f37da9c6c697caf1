/*
 * Builds the alerts text in memory: a heading with the year and the three levels, then a line for
 * each alert in the order given, or a notice when there are none.
 */
#include "export/formats/alerts_text.h"

#include "export/formats/format_texts.h"
#include "export/readout/local_time.h"
#include "export/register/register_texts.h"
#include "text/format.h"

namespace dz::kex {
namespace {

// Microsieverts become millisieverts, so 6000 is shown as 6 mSv. A dose known only as a lower
// bound gets ">= ", or it would read as exact.
std::string Msv(const Dose& d) {
  return (d.lowerBound ? ">= " : "") + FormatReal(d.usv / 1000, 0, 3) + " mSv";
}

std::string LevelName(LevelReached level) {
  return level == LevelReached::Limit ? format_texts::kLimitReached
                                      : format_texts::kInvestigationReached;
}

}  // namespace

std::string AlertsText(int year, const std::vector<ReadOutAlert>& alerts,
                       const DoseLevels& levels) {
  std::string text = "# " + std::to_string(year) + format_texts::kAlertsLimit +
                     LevelText(levels.limitMsv) + format_texts::kAlertsInvestigation +
                     LevelText(levels.investigateMsv) + format_texts::kAlertsYearly +
                     LevelText(levels.investigateMonthMsv) + format_texts::kAlertsMonthly;
  if (alerts.empty()) text += format_texts::kNoAlerts;
  for (const ReadOutAlert& a : alerts) {
    // An empty wearer name is replaced by a fixed text so that the line keeps its fields.
    text += IsoLocal(a.time) + "  " + LevelName(a.level) + "  " +
            (a.wearer.empty() ? register_texts::kUnnamed : a.wearer) +
            format_texts::kAlertDosimeter + std::to_string(a.dosimeter) +
            format_texts::kAlertMonth + Msv(a.month) + format_texts::kAlertYear + Msv(a.year) +
            "  " + a.fileName + "\n";
  }
  return text;
}

}  // namespace dz::kex
