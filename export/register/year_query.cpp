#include "export/register/year_query.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "export/readout/local_time.h"
#include "export/register/likely_splits.h"
#include "export/register/register_queries.h"
#include "export/register/register_texts.h"
#include "text/croatian_order.h"

namespace dz::kex {
namespace {

// In the archive's steps of 0.0001 uSv: the backends agree on those digits
// (the CSV shows them), not always on the bits below, which would otherwise
// move a point of a chart by a tenth of a pixel from one backend to another.
Dose FigureOf(const Dose& d) {
  return {std::round(d.usv * 1e4) / 1e4, d.lowerBound, d.estimated};
}

// The first instant of the year and of the next.
std::pair<Instant, Instant> starts(int year) {
  return {LocalToInstant(SecondsFromCivil({year, 1, 1})),
          LocalToInstant(SecondsFromCivil({year + 1, 1, 1}))};
}

std::string SpanText(const PersonName& n) {
  return "\"" + n.wearer + "\"" + (n.from ? register_texts::kFrom + DateText(*n.from) : "") +
         (n.to ? register_texts::kTo + DateText(*n.to) : "") +
         (n.dosimeter ? register_texts::kOnDosimeter + std::to_string(*n.dosimeter) : "");
}

// The persons, the corrections the year's stretches name, each dosimeter's
// history in the year and the likely splits.
bool AddIdentities(ArchiveBackend& archive, YearFigures& out, std::pair<Instant, Instant> year,
                   std::string& reason) {
  std::optional<Attribution> who;
  std::vector<AssignmentLine> lines;
  std::vector<std::string> names;
  if (!LoadAttribution(archive, who, reason) ||
      !Assignments(archive, std::nullopt, lines, reason) ||
      !RegisterNames(archive, *who, names, reason))
    return false;
  out.persons = who->HasPersons();
  for (const Person& p : who->All().persons) {
    ReportPerson r{p.id, p.fullName, p.oib, {}};
    for (const PersonName& n : who->All().names)
      if (n.person == p.id) r.names.push_back(SpanText(n));
    out.personList.push_back(std::move(r));
  }
  std::stable_sort(
      out.personList.begin(), out.personList.end(),
      [](const ReportPerson& a, const ReportPerson& b) { return CroatianLess(a.name, b.name); });
  std::set<int64_t> named;
  for (const ReportWearer& w : out.wearers)
    for (const ReportReadOut& r : w.readOuts)
      if (r.correction) named.insert(r.correction);
  for (const AssignmentLine& l : lines) {
    if (l.last < year.first || l.first >= year.second) continue;
    const Person* p = who->FindPerson(l.person);
    out.history.push_back({l.dosimeter, l.wearer, p ? p->fullName + " (" + p->id + ")" : "",
                           l.first, l.last, static_cast<int>(l.readOuts.size()), l.corrections});
    named.insert(l.corrections.begin(), l.corrections.end());
  }
  for (const Correction& c : who->All().corrections)
    if (named.count(c.number)) out.corrections.push_back({c.number, c.madeAt, c.madeBy, c.reason});
  out.likelySplits = LikelySplits(names, *who);
  return true;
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
    r.person = w.person;
    r.oib = w.oib;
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
    Dose running;
    for (const YearReadOut& ro : readOuts) {
      running.usv += FigureOf(ro.dose).usv;
      running.lowerBound = running.lowerBound || ro.dose.lowerBound;
      running.estimated = running.estimated || ro.dose.estimated;
      r.readOuts.push_back({ro.time, ro.dosimeter, FigureOf(ro.dose), running, ro.correction,
                            ro.afterYear, ro.factorBefore, ro.factorBefore ? ro.factorC : 0,
                            ro.readOutId});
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
    out.dosimeters.push_back({number, seen.second, seen.first});
  return AddIdentities(archive, out, starts(year), reason);
}

}  // namespace dz::kex
