#include "export/register/read_out_alerts.h"

#include <algorithm>

#include "export/readout/local_time.h"

namespace dz::kex {
namespace {

// The holder's dose of [from, to]: a person's (every name of theirs), or a
// wearer's whose name no person owns then (a person's stretches under the
// same name are that person's, not this wearer's).
bool HolderDose(ArchiveBackend& archive, const WearerYear& holder, Instant from, Instant to,
                Dose& dose, std::string& reason) {
  SpanQuery q;
  q.from = from;
  q.to = to;
  q.by = GroupBy::Person;
  if (holder.person.empty()) q.wearer = holder.wearer;
  std::vector<SpanLine> lines;
  if (!SpanDoses(archive, q, lines, reason)) return false;
  dose = {};
  for (const SpanLine& l : lines) {
    if (l.person != holder.person || (holder.person.empty() && l.wearer != holder.wearer)) continue;
    dose.usv += l.dose.usv;
    dose.lowerBound = dose.lowerBound || l.dose.lowerBound;
  }
  return true;
}

}  // namespace

bool ReadOutAlerts(ArchiveBackend& archive, int year, const DoseLevels& levels,
                   std::vector<ReadOutAlert>& alerts, std::string& reason) {
  alerts.clear();
  std::vector<WearerYear> wearers;
  if (!YearSummary(archive, year, std::nullopt, wearers, reason)) return false;
  const Instant yearStart = LocalToInstant(SecondsFromCivil({year, 1, 1}));
  for (const WearerYear& w : wearers) {
    for (const YearReadOut& r : w.readOuts) {
      int offset = 0;
      const CivilTime local = InstantToLocal(r.time, offset);
      if (local.year != year) continue;  // the next year's read-out, for its share of this one
      const Instant monthStart = LocalToInstant(SecondsFromCivil({year, local.month, 1}));
      ReadOutAlert a;
      a.wearer = w.wearer;
      a.dosimeter = r.dosimeter;
      a.time = r.time;
      a.fileName = r.fileName;
      if (!HolderDose(archive, w, monthStart, r.time, a.month, reason) ||
          !HolderDose(archive, w, yearStart, r.time, a.year, reason))
        return false;
      a.level = LevelOf(levels, a.month.usv, a.year.usv);
      if (a.level != LevelReached::None) alerts.push_back(a);
    }
  }
  std::stable_sort(alerts.begin(), alerts.end(),
                   [](const ReadOutAlert& a, const ReadOutAlert& b) { return a.time < b.time; });
  return true;
}

}  // namespace dz::kex
