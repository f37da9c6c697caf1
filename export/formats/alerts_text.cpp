#include "export/formats/alerts_text.h"

#include "export/readout/local_time.h"
#include "text/format.h"

namespace dz::kex {
namespace {

std::string Msv(const Dose& d) {
  return (d.lowerBound ? ">= " : "") + FormatReal(d.usv / 1000, 0, 3) + " mSv";
}

std::string LevelName(LevelReached level) {
  return level == LevelReached::Limit ? "GRANICA DOSEGNUTA" : "ISTRAŽNA RAZINA";
}

}  // namespace

std::string AlertsText(int year, const std::vector<ReadOutAlert>& alerts,
                       const DoseLevels& levels) {
  std::string text = "# " + std::to_string(year) + ": granica " + LevelText(levels.limitMsv) +
                     ", istražna razina " + LevelText(levels.investigateMsv) + " godišnje, " +
                     LevelText(levels.investigateMonthMsv) + " mjesečno\n";
  if (alerts.empty()) text += "# nijedno očitanje nije dosegnulo razinu\n";
  for (const ReadOutAlert& a : alerts) {
    text += IsoLocal(a.time) + "  " + LevelName(a.level) + "  " +
            (a.wearer.empty() ? "bez imena" : a.wearer) + "  dozimetar " +
            std::to_string(a.dosimeter) + "  mjesec " + Msv(a.month) + "  godina " + Msv(a.year) +
            "  " + a.fileName + "\n";
  }
  return text;
}

}  // namespace dz::kex
