#include "export/register/year_query.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "export/readout/local_time.h"
#include "export/register/register_queries.h"

namespace dz::kex {
namespace {

// In the archive's steps of 0.0001 uSv: the backends agree on those digits
// (the CSV shows them), not always on the bits below, which would otherwise
// move a point of a chart by a tenth of a pixel from one backend to another.
DoseFigure FigureOf(const Dose& d) {
  return {std::round(d.usv * 1e4) / 1e4, d.lowerBound};
}

}  // namespace

bool QueryYearFigures(ArchiveBackend& archive, int year, YearFigures& out, std::string& reason) {
  out = YearFigures{};
  out.year = year;
  std::vector<WearerYear> wearers;
  if (!YearSummary(archive, year, std::nullopt, wearers, reason)) return false;
  for (const WearerYear& w : wearers) {
    ReportWearer r;
    r.wearer = w.wearer;
    r.dosimeters = w.dosimeters;
    for (size_t m = 0; m < 12; ++m) r.months[m] = FigureOf(w.months[m]);
    r.year = FigureOf(w.total);
    // Read-outs of the same moment (two dosimeters read one after the other
    // within a second) in one order whatever the backend returns them in.
    std::vector<YearReadOut> readOuts = w.readOuts;
    std::stable_sort(readOuts.begin(), readOuts.end(),
                     [](const YearReadOut& a, const YearReadOut& b) {
                       return std::tie(a.time, a.dosimeter, a.fileName) <
                              std::tie(b.time, b.dosimeter, b.fileName);
                     });
    DoseFigure running;
    for (const YearReadOut& ro : readOuts) {
      running.usv += FigureOf(ro.dose).usv;
      running.lowerBound = running.lowerBound || ro.dose.lowerBound;
      r.readOuts.push_back({IsoLocal(ro.time), ro.dosimeter, FigureOf(ro.dose), running});
    }
    out.wearers.push_back(std::move(r));
  }
  // The stretches of no known wearer after the named.
  std::stable_partition(out.wearers.begin(), out.wearers.end(),
                        [](const ReportWearer& w) { return !w.wearer.empty(); });

  // Every dosimeter's latest read-out, in any year: one not read out this
  // year is the first the unread list must show.
  std::vector<PeriodView> periods;
  if (!archive.Periods(PeriodFilter{}, periods, reason)) return false;
  std::map<int, std::pair<Instant, std::string>> latest;
  for (const PeriodView& p : periods)
    for (const ReadOutPoint& r : p.readOuts) {
      auto [at, fresh] = latest.try_emplace(p.dosimeter, r.readOutTime, r.wearer);
      if (!fresh && r.readOutTime >= at->second.first) at->second = {r.readOutTime, r.wearer};
    }
  for (const auto& [number, seen] : latest)
    out.dosimeters.push_back({number, seen.second, IsoLocal(seen.first)});
  return true;
}

}  // namespace dz::kex
