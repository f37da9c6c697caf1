#include "export/register/register_queries.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "data/dose.h"
#include "export/readout/local_time.h"

namespace dz::kex {
namespace {

constexpr Instant kBeforeAll = std::numeric_limits<Instant>::min();

// The running total of one measuring period at any instant: that of its last
// point (a record or a read-out's own point) at or before it, 0 before the
// first.  The records' totals come from the backend, each instant asked once.
class PeriodTotals {
 public:
  PeriodTotals(ArchiveBackend& archive, const PeriodView& period)
      : archive_(archive), period_(period) {}

  bool At(Instant at, int64_t& impulses, std::optional<RecordTotal>& record, std::string& reason) {
    impulses = 0;
    record.reset();
    if (at == kBeforeAll) return true;
    const ReadOutPoint* point = nullptr;
    for (const ReadOutPoint& r : period_.readOuts)
      if (r.pointTime <= at) point = &r;
    // At or after the point of the read-out that holds the most records, no
    // record can come after it; before the first record there is none.  The
    // archive is asked only between.
    if (point && point == &period_.readOuts.back()) {
      impulses = point->totalImpulses;
      return true;
    }
    if (!period_.firstRecord || at < *period_.firstRecord) {
      if (point) impulses = point->totalImpulses;
      return true;
    }
    auto cached = records_.find(at);
    if (cached == records_.end()) {
      std::optional<RecordTotal> found;
      if (!archive_.LastRecord(period_.id, at, found, reason)) return false;
      cached = records_.emplace(at, found).first;
    }
    record = cached->second;
    if (point && (!record || point->records >= record->number)) {
      impulses = point->totalImpulses;
    } else if (record) {
      impulses = record->impulses;
    }
    return true;
  }

 private:
  ArchiveBackend& archive_;
  const PeriodView& period_;
  std::map<Instant, std::optional<RecordTotal>> records_;
};

// The dose of a stretch's impulses, at the factor C of the read-out that
// closes it: a readjust between two read-outs of a period changes C, and the
// impulses before it were counted at the old one.
double StretchUsv(const ReadOutPoint& closing, int64_t impulses) {
  return ImpulsesToUsv(static_cast<uint8_t>(closing.factorC), static_cast<int32_t>(impulses));
}

// The part of one stretch that lies in a span.
struct Piece {
  const ReadOutPoint* readOut = nullptr;  // the read-out that closes the stretch
  Dose dose;
  bool touched = false;  // a point of the stretch lies in the span
};

// The stretches of `period` within (after, upTo], one piece for each
// read-out whose stretch reaches into it.  Read-out k closes the stretch from
// the point of read-out k-1 (the period's beginning for the first) to its own.
bool Pieces(PeriodTotals& totals, const PeriodView& period, Instant after, Instant upTo,
            std::vector<Piece>& pieces, std::string& reason) {
  pieces.clear();
  for (size_t k = 0; k < period.readOuts.size(); ++k) {
    const ReadOutPoint& r = period.readOuts[k];
    const Instant lo = k == 0 ? after : std::max(after, period.readOuts[k - 1].pointTime);
    const Instant hi = std::min(upTo, r.pointTime);
    if (hi <= lo) continue;
    int64_t end = 0, begin = 0;
    std::optional<RecordTotal> endRecord, beginRecord;
    if (!totals.At(hi, end, endRecord, reason) || !totals.At(lo, begin, beginRecord, reason))
      return false;
    Piece p;
    p.readOut = &r;
    p.dose.usv = StretchUsv(r, end - begin);
    p.dose.lowerBound = period.saturatedAt && *period.saturatedAt <= hi;
    p.touched = r.pointTime <= upTo || (endRecord && endRecord->time > lo);
    pieces.push_back(p);
  }
  return true;
}

void Add(Dose& into, const Dose& d) {
  into.usv += d.usv;
  into.lowerBound = into.lowerBound || d.lowerBound;
}

// The wearer of a dosimeter: the one named by its latest read-out, the last
// of its period by the records it holds (the PC clocks of two desks need not
// agree).  Needs the periods' points placed.
std::map<int, std::string> LatestWearers(const std::vector<PeriodView>& periods) {
  std::map<int, std::pair<Instant, std::string>> latest;
  for (const PeriodView& p : periods) {
    if (p.readOuts.empty()) continue;
    const ReadOutPoint& r = p.readOuts.back();
    auto [at, fresh] = latest.try_emplace(p.dosimeter, r.readOutTime, r.wearer);
    if (!fresh && r.readOutTime >= at->second.first) at->second = {r.readOutTime, r.wearer};
  }
  std::map<int, std::string> names;
  for (const auto& [number, entry] : latest) names[number] = entry.second;
  return names;
}

// The read-outs of a period in the order of its points (by the records they
// hold), each point placed on the instrument's clock: not before its own last
// record, before the record that followed it, and not before the point
// before it.  The PC's clock at a read-out may be far from the instrument's;
// this keeps every stretch between the records it lies between.
void PlacePoints(PeriodView& p) {
  std::stable_sort(
      p.readOuts.begin(), p.readOuts.end(), [](const ReadOutPoint& a, const ReadOutPoint& b) {
        return a.records != b.records ? a.records < b.records : a.pointTime < b.pointTime;
      });
  for (size_t k = 0; k < p.readOuts.size(); ++k) {
    ReadOutPoint& r = p.readOuts[k];
    if (r.nextRecord) r.pointTime = std::min(r.pointTime, *r.nextRecord - 1);
    if (k > 0) r.pointTime = std::max(r.pointTime, p.readOuts[k - 1].pointTime);
  }
}

// The periods the filter picks, their points placed.
bool LoadPeriods(ArchiveBackend& archive, const PeriodFilter& filter,
                 std::vector<PeriodView>& periods, std::string& reason) {
  if (!archive.Periods(filter, periods, reason)) return false;
  for (PeriodView& p : periods) PlacePoints(p);
  return true;
}

PeriodFilter FilterOf(const std::optional<int>& dosimeter,
                      const std::optional<std::string>& wearer) {
  PeriodFilter f;
  f.dosimeter = dosimeter;
  f.wearer = wearer;
  return f;
}

}  // namespace

bool ListDosimeters(ArchiveBackend& archive, std::vector<DosimeterLine>& lines,
                    std::string& reason) {
  lines.clear();
  std::vector<PeriodView> periods;
  if (!LoadPeriods(archive, {}, periods, reason)) return false;
  const std::map<int, std::string> wearers = LatestWearers(periods);
  for (const PeriodView& p : periods) {
    if (lines.empty() || lines.back().number != p.dosimeter) {
      lines.push_back({});
      lines.back().number = p.dosimeter;
      lines.back().wearer = wearers.count(p.dosimeter) ? wearers.at(p.dosimeter) : "";
    }
    DosimeterLine& l = lines.back();
    if (p.firstRecord && (!l.firstRecord || *p.firstRecord < *l.firstRecord))
      l.firstRecord = p.firstRecord;
    if (p.lastRecord && (!l.lastRecord || *p.lastRecord > *l.lastRecord))
      l.lastRecord = p.lastRecord;
    l.readOuts += static_cast<int>(p.readOuts.size());
    // The stretches added up, each at its own read-out's factor C.
    int64_t before = 0;
    for (const ReadOutPoint& r : p.readOuts) {
      Add(l.total, {StretchUsv(r, r.totalImpulses - before),
                    p.saturatedAt && *p.saturatedAt <= r.pointTime});
      before = r.totalImpulses;
    }
  }
  return true;
}

bool ListWearers(ArchiveBackend& archive, std::vector<WearerLine>& lines, std::string& reason) {
  lines.clear();
  std::vector<PeriodView> periods;
  if (!LoadPeriods(archive, {}, periods, reason)) return false;
  std::map<std::string, WearerLine> byName;
  std::map<std::string, std::set<int>> worn;
  for (const PeriodView& p : periods) {
    int64_t before = 0;
    for (size_t k = 0; k < p.readOuts.size(); ++k) {
      const ReadOutPoint& r = p.readOuts[k];
      const Instant begin = k > 0           ? p.readOuts[k - 1].pointTime
                            : p.startTime   ? *p.startTime
                            : p.firstRecord ? std::min(*p.firstRecord, r.pointTime)
                                            : r.pointTime;
      auto [at, fresh] = byName.try_emplace(r.wearer);
      WearerLine& l = at->second;
      if (fresh) {
        l.wearer = r.wearer;
        l.first = begin;
        l.last = r.readOutTime;
      }
      l.first = std::min(l.first, begin);
      l.last = std::max(l.last, r.readOutTime);
      ++l.readOuts;
      Add(l.total, {StretchUsv(r, r.totalImpulses - before),
                    p.saturatedAt && *p.saturatedAt <= r.pointTime});
      before = r.totalImpulses;
      worn[r.wearer].insert(p.dosimeter);
    }
  }
  for (auto& [name, line] : byName) {
    line.dosimeters.assign(worn[name].begin(), worn[name].end());
    lines.push_back(std::move(line));
  }
  return true;
}

bool SpanDoses(ArchiveBackend& archive, const SpanQuery& query, std::vector<SpanLine>& lines,
               std::string& reason) {
  lines.clear();
  std::vector<PeriodView> periods;
  if (!LoadPeriods(archive, FilterOf(query.dosimeter, query.wearer), periods, reason)) return false;
  const std::map<int, std::string> latest = LatestWearers(periods);
  // Keyed by dosimeter (as text, zero-padded so that the order is numeric) or wearer.
  std::map<std::string, SpanLine> byKey;
  std::vector<Piece> pieces;
  for (const PeriodView& p : periods) {
    if (query.dosimeter && p.dosimeter != *query.dosimeter) continue;
    PeriodTotals totals(archive, p);
    if (!Pieces(totals, p, query.from - 1, query.to, pieces, reason)) return false;
    std::set<std::string> counted;
    auto lineOf = [&](const std::string& wearer) -> SpanLine& {
      std::string key = query.by == GroupBy::Wearer ? wearer : std::to_string(100000 + p.dosimeter);
      auto [at, fresh] = byKey.try_emplace(key);
      if (fresh) {
        at->second.dosimeter = query.by == GroupBy::Dosimeter ? p.dosimeter : 0;
        // A line of one wearer's dose names that wearer, whoever wore the
        // dosimeter last.
        at->second.wearer = query.by == GroupBy::Wearer ? wearer
                            : query.wearer              ? *query.wearer
                                                        : latest.at(p.dosimeter);
      }
      return at->second;
    };
    // Every dosimeter and wearer the filter picks gets its line, dose or none.
    for (const ReadOutPoint& r : p.readOuts)
      if (!query.wearer || r.wearer == *query.wearer) lineOf(r.wearer);
    for (const Piece& piece : pieces) {
      if (query.wearer && piece.readOut->wearer != *query.wearer) continue;
      SpanLine& l = lineOf(piece.readOut->wearer);
      Add(l.dose, piece.dose);
      const std::string key = query.by == GroupBy::Wearer ? piece.readOut->wearer : "";
      if (piece.touched && counted.insert(key).second) ++l.periods;
    }
  }
  for (auto& [key, line] : byKey) lines.push_back(std::move(line));
  return true;
}

bool YearSummary(ArchiveBackend& archive, int year, const std::optional<std::string>& wearer,
                 std::vector<WearerYear>& wearers, std::string& reason) {
  wearers.clear();
  std::vector<PeriodView> periods;
  if (!LoadPeriods(archive, FilterOf(std::nullopt, wearer), periods, reason)) return false;
  // The first instant of each local month, and of the next year.
  std::array<Instant, 13> starts{};
  for (int m = 0; m < 13; ++m)
    starts[static_cast<size_t>(m)] =
        LocalToInstant(SecondsFromCivil({year + m / 12, m % 12 + 1, 1}));
  std::map<std::string, WearerYear> byName;
  std::map<std::string, std::set<int>> worn;
  auto entry = [&](const std::string& name) -> WearerYear& {
    auto [at, fresh] = byName.try_emplace(name);
    if (fresh) {
      at->second.wearer = name;
      at->second.year = year;
    }
    return at->second;
  };
  std::vector<Piece> pieces;
  for (const PeriodView& p : periods) {
    PeriodTotals totals(archive, p);
    for (size_t m = 0; m < 12; ++m) {
      if (!Pieces(totals, p, starts[m] - 1, starts[m + 1] - 1, pieces, reason)) return false;
      for (const Piece& piece : pieces) {
        if (wearer && piece.readOut->wearer != *wearer) continue;
        if (!piece.touched && piece.dose.usv == 0) continue;
        WearerYear& w = entry(piece.readOut->wearer);
        Add(w.months[m], piece.dose);
        Add(w.total, piece.dose);
        worn[w.wearer].insert(p.dosimeter);
      }
    }
    if (!Pieces(totals, p, starts[0] - 1, starts[12] - 1, pieces, reason)) return false;
    for (const Piece& piece : pieces) {
      const ReadOutPoint& r = *piece.readOut;
      if (wearer && r.wearer != *wearer) continue;
      if (r.readOutTime < starts[0] || r.readOutTime >= starts[12]) continue;
      WearerYear& w = entry(r.wearer);
      w.readOuts.push_back({p.dosimeter, r.readOutTime, r.fileName, piece.dose});
      worn[w.wearer].insert(p.dosimeter);
    }
  }
  for (auto& [name, w] : byName) {
    w.dosimeters.assign(worn[name].begin(), worn[name].end());
    std::stable_sort(w.readOuts.begin(), w.readOuts.end(),
                     [](const YearReadOut& a, const YearReadOut& b) { return a.time < b.time; });
    for (int number : w.dosimeters) {
      const YearReadOut* last = nullptr;
      for (const YearReadOut& r : w.readOuts)
        if (r.dosimeter == number) last = &r;
      if (last) w.lastReadOut.push_back(*last);
    }
    wearers.push_back(std::move(w));
  }
  return true;
}

}  // namespace dz::kex
