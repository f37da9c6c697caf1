#include "export/register/register_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "data/dose.h"
#include "data/memory_map.h"
#include "export/readout/local_time.h"
#include "text/croatian_order.h"

namespace dz::kex {
namespace {

constexpr Instant kBeforeAll = std::numeric_limits<Instant>::min();

// The running total of one measuring period at any instant: that of its last
// point (a record or a read-out's own point) at or before it, 0 before the
// first.  The records' totals come from the backend, each instant asked once.
// After the last record of a full event memory the instrument writes no
// record, so the dose up to each later read-out has no time of its own: the
// total there is spread between the two points around the instant in
// proportion to time, and said to be estimated.
class PeriodTotals {
 public:
  PeriodTotals(ArchiveBackend& archive, const PeriodView& period)
      : archive_(archive), period_(period) {}

  bool At(Instant at, int64_t& impulses, std::optional<RecordTotal>& record, std::string& reason,
          bool* estimated = nullptr) {
    if (estimated) *estimated = false;
    if (!KnownAt(at, impulses, record, reason)) return false;
    if (!Full() || !period_.lastRecord || at <= *period_.lastRecord) return true;
    // Between the last record (or a read-out after it) and the next read-out.
    Instant t0 = *period_.lastRecord;
    int64_t total0 = 0;
    std::optional<RecordTotal> last;
    if (!KnownAt(t0, total0, last, reason)) return false;
    if (last) total0 = last->impulses;
    const ReadOutPoint* next = nullptr;
    for (const ReadOutPoint& r : period_.readOuts) {
      if (r.pointTime <= at && r.pointTime >= t0) {
        t0 = r.pointTime;
        total0 = r.totalImpulses;
      } else if (r.pointTime > at && !next) {
        next = &r;
      }
    }
    if (!next || next->pointTime <= t0 || next->totalImpulses == total0) return true;
    const double share = static_cast<double>(at - t0) / static_cast<double>(next->pointTime - t0);
    impulses = total0 + static_cast<int64_t>(
                            std::floor(share * static_cast<double>(next->totalImpulses - total0)));
    if (estimated) *estimated = at > t0;
    return true;
  }

 private:
  // The memory was full at a read-out: it holds every record it can.
  bool Full() const {
    for (const ReadOutPoint& r : period_.readOuts)
      if (r.records >= kMaxEventRecords) return true;
    return false;
  }

  bool KnownAt(Instant at, int64_t& impulses, std::optional<RecordTotal>& record,
               std::string& reason) {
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
  Holder holder;
  int64_t correction = 0;    // the correction that gave it, 0 for none
  Instant end = 0;           // the end of its share of the stretch
  bool closing = true;       // the share ends at the read-out's point
  double instrumentUsv = 0;  // the same impulses at the period's latest factor C
};

// Where the stretch of read-out k of `period` begins (exclusive): at the
// point of the read-out before it, or for the first just before the period's
// beginning (its first record, or the read-out's point, where the start is
// not known).  A span correction of the dosimeter before the period cuts
// none of its stretches.
Instant StretchBegin(const PeriodView& period, size_t k) {
  if (k > 0) return period.readOuts[k - 1].pointTime;
  Instant first = period.readOuts[0].pointTime;
  if (period.startTime) first = std::min(first, *period.startTime);
  if (period.firstRecord) first = std::min(first, *period.firstRecord);
  return first - 1;
}

// The stretches of `period` within (after, upTo], one piece for each
// read-out whose stretch reaches into it.  Read-out k closes the stretch from
// the point of read-out k-1 (the period's beginning for the first) to its own.
bool Pieces(PeriodTotals& totals, const Attribution& who, const PeriodView& period, Instant after,
            Instant upTo, std::vector<Piece>& pieces, std::string& reason) {
  pieces.clear();
  for (size_t k = 0; k < period.readOuts.size(); ++k) {
    const ReadOutPoint& r = period.readOuts[k];
    const Instant lo = k == 0 ? after : std::max(after, period.readOuts[k - 1].pointTime);
    const Instant hi = std::min(upTo, r.pointTime);
    if (hi <= lo) continue;
    for (const Share& share :
         who.Shares(period.dosimeter, r, StretchBegin(period, k), r.pointTime)) {
      const Instant from = std::max(lo, share.begin), to = std::min(hi, share.end);
      if (to <= from) continue;
      int64_t end = 0, begin = 0;
      std::optional<RecordTotal> endRecord, beginRecord;
      bool endSpread = false, beginSpread = false;
      if (!totals.At(to, end, endRecord, reason, &endSpread) ||
          !totals.At(from, begin, beginRecord, reason, &beginSpread))
        return false;
      Piece p;
      p.readOut = &r;
      p.dose.usv = StretchUsv(r, end - begin);
      // The instrument's own reading of the same impulses: all at the
      // factor of the period's latest read-out.
      p.instrumentUsv = StretchUsv(period.readOuts.back(), end - begin);
      p.dose.lowerBound = period.saturatedAt && *period.saturatedAt <= to;
      p.dose.estimated = (endSpread || beginSpread) && end != begin;
      p.closing = share.end == r.pointTime;
      p.touched = (p.closing && r.pointTime <= upTo) || (endRecord && endRecord->time > from);
      p.holder = share.holder;
      p.correction = share.correction;
      p.end = share.end;
      pieces.push_back(p);
    }
  }
  return true;
}

void Add(Dose& into, const Dose& d) {
  into.usv += d.usv;
  into.lowerBound = into.lowerBound || d.lowerBound;
  into.estimated = into.estimated || d.estimated;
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

// A correction may give any period's dose to a wearer: with corrections the
// backend is asked for the dosimeter alone.
PeriodFilter FilterOf(const Attribution& who, const std::optional<int>& dosimeter,
                      const std::optional<std::string>& wearer) {
  PeriodFilter f;
  f.dosimeter = dosimeter;
  if (!who.HasCorrections()) f.wearer = wearer;
  return f;
}

// A holder as the lists name it: a person by the full name, a wearer by the name.
std::string Shown(const Attribution& who, const Holder& h) {
  if (!h.person.empty())
    if (const Person* p = who.FindPerson(h.person)) return p->fullName;
  return h.wearer;
}

std::string OibOf(const Attribution& who, const Holder& h) {
  const Person* p = h.person.empty() ? nullptr : who.FindPerson(h.person);
  return p ? p->oib : "";
}

// Lines in the Croatian order of their names (the same name twice: a person
// before a wearer, then by identifier).
template <typename Line>
void SortByName(std::vector<Line>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    if (const int c = CompareCroatian(a.wearer, b.wearer)) return c < 0;
    return a.person > b.person;
  });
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

bool LoadAttribution(ArchiveBackend& archive, std::optional<Attribution>& out,
                     std::string& reason) {
  Identities ids;
  if (!archive.LoadIdentities(ids, reason)) return false;
  out.emplace(std::move(ids));
  return true;
}

namespace {

// Where a share of read-out k's stretch is shown to begin: just after the cut
// for a share a span's end cut off (the span's own first instant); for the
// stretch's beginning, the point of the read-out before, or in the period's
// first stretch the period's start, or its first record, or the read-out.
Instant ShownBegin(const PeriodView& p, size_t k, Instant begin) {
  // A share that a span's end cut off begins just after the cut.
  if (begin != StretchBegin(p, k)) return begin + 1;
  if (k != 0) return begin;
  const ReadOutPoint& r = p.readOuts[k];
  return p.startTime     ? *p.startTime
         : p.firstRecord ? std::min(*p.firstRecord, r.pointTime)
                         : r.pointTime;
}

// The impulses of each share of read-out k's stretch: the whole stretch (the
// summary's total less the one before) for a stretch no span cuts; cut
// stretches by the totals at the cuts, the last share taking the rest.
bool ShareImpulses(PeriodTotals& totals, const PeriodView& p, size_t k,
                   const std::vector<Share>& shares, int64_t before, std::vector<int64_t>& out,
                   std::string& reason) {
  out.assign(shares.size(), 0);
  if (shares.empty()) return true;
  int64_t given = 0;
  for (size_t i = 0; i + 1 < shares.size(); ++i) {
    int64_t end = 0, begin = 0;
    std::optional<RecordTotal> ignored;
    if (!totals.At(shares[i].end, end, ignored, reason) ||
        !totals.At(std::max(shares[i].begin, kBeforeAll), begin, ignored, reason))
      return false;
    out[i] = end - (i == 0 ? before : begin);
    given += out[i];
  }
  out.back() = p.readOuts[k].totalImpulses - before - given;
  return true;
}

}  // namespace

bool ListWearers(ArchiveBackend& archive, std::vector<WearerLine>& lines, std::string& reason) {
  lines.clear();
  std::optional<Attribution> who;
  std::vector<PeriodView> periods;
  if (!LoadAttribution(archive, who, reason) || !LoadPeriods(archive, {}, periods, reason))
    return false;
  std::map<std::string, WearerLine> byKey;
  std::map<std::string, std::set<int>> worn;
  std::vector<int64_t> impulses;
  for (const PeriodView& p : periods) {
    PeriodTotals totals(archive, p);
    int64_t before = 0;
    for (size_t k = 0; k < p.readOuts.size(); ++k) {
      const ReadOutPoint& r = p.readOuts[k];
      const std::vector<Share> shares =
          who->Shares(p.dosimeter, r, StretchBegin(p, k), r.pointTime);
      if (!ShareImpulses(totals, p, k, shares, before, impulses, reason)) return false;
      for (size_t i = 0; i < shares.size(); ++i) {
        const Share& share = shares[i];
        const bool closing = share.end == r.pointTime;
        const Instant first = ShownBegin(p, k, share.begin);
        const Instant last = closing ? r.readOutTime : share.end;
        auto [at, fresh] = byKey.try_emplace(share.holder.Key());
        WearerLine& l = at->second;
        if (fresh) {
          l.wearer = Shown(*who, share.holder);
          l.person = share.holder.person;
          l.oib = OibOf(*who, share.holder);
          l.first = first;
          l.last = last;
        }
        l.first = std::min(l.first, first);
        l.last = std::max(l.last, last);
        l.readOuts += closing ? 1 : 0;
        Add(l.total, {StretchUsv(r, impulses[i]), p.saturatedAt && *p.saturatedAt <= share.end});
        worn[share.holder.Key()].insert(p.dosimeter);
      }
      before = r.totalImpulses;
    }
  }
  for (auto& [key, line] : byKey) {
    line.dosimeters.assign(worn[key].begin(), worn[key].end());
    lines.push_back(std::move(line));
  }
  SortByName(lines);
  return true;
}

bool SpanDoses(ArchiveBackend& archive, const SpanQuery& query, std::vector<SpanLine>& lines,
               std::string& reason) {
  lines.clear();
  std::optional<Attribution> who;
  std::vector<PeriodView> periods;
  if (!LoadAttribution(archive, who, reason) ||
      !LoadPeriods(archive, FilterOf(*who, query.dosimeter, query.wearer), periods, reason))
    return false;
  const std::map<int, std::string> latest = LatestWearers(periods);
  // Keyed by dosimeter (as text, zero-padded so that the order is numeric),
  // wearer or person.
  std::map<std::string, SpanLine> byKey;
  std::vector<Piece> pieces;
  auto picked = [&](const Holder& h) { return !query.wearer || h.wearer == *query.wearer; };
  for (const PeriodView& p : periods) {
    if (query.dosimeter && p.dosimeter != *query.dosimeter) continue;
    PeriodTotals totals(archive, p);
    if (!Pieces(totals, *who, p, query.from - 1, query.to, pieces, reason)) return false;
    std::set<std::string> counted;
    auto keyOf = [&](const Holder& h) {
      switch (query.by) {
        case GroupBy::Dosimeter:
          return std::to_string(100000 + p.dosimeter);
        case GroupBy::Wearer:
          return h.wearer.empty() ? Shown(*who, h) : h.wearer;
        case GroupBy::Person:
          return h.Key();
      }
      return std::string();
    };
    auto lineOf = [&](const Holder& h) -> SpanLine& {
      auto [at, fresh] = byKey.try_emplace(keyOf(h));
      SpanLine& l = at->second;
      if (fresh) {
        l.dosimeter = query.by == GroupBy::Dosimeter ? p.dosimeter : 0;
        // A line of one wearer's dose names that wearer, whoever wore the
        // dosimeter last.
        l.wearer = query.by == GroupBy::Person   ? Shown(*who, h)
                   : query.by == GroupBy::Wearer ? keyOf(h)
                   : query.wearer                ? *query.wearer
                                                 : latest.at(p.dosimeter);
        if (query.by == GroupBy::Person) {
          l.person = h.person;
          l.oib = OibOf(*who, h);
        }
      }
      return l;
    };
    // Every dosimeter, wearer and person the filter picks gets its line, dose or none.
    for (size_t k = 0; k < p.readOuts.size(); ++k) {
      const ReadOutPoint& r = p.readOuts[k];
      for (const Share& share : who->Shares(p.dosimeter, r, StretchBegin(p, k), r.pointTime))
        if (picked(share.holder)) lineOf(share.holder);
    }
    for (const Piece& piece : pieces) {
      if (!picked(piece.holder)) continue;
      SpanLine& l = lineOf(piece.holder);
      Add(l.dose, piece.dose);
      l.instrumentUsv += piece.instrumentUsv;
      const std::string key = query.by == GroupBy::Dosimeter ? "" : keyOf(piece.holder);
      if (piece.touched && counted.insert(key).second) ++l.periods;
    }
  }
  for (auto& [key, line] : byKey) lines.push_back(std::move(line));
  if (query.by != GroupBy::Dosimeter) SortByName(lines);
  return true;
}

bool YearSummary(ArchiveBackend& archive, int year, const std::optional<std::string>& wearer,
                 std::vector<WearerYear>& wearers, std::string& reason) {
  wearers.clear();
  std::optional<Attribution> who;
  std::vector<PeriodView> periods;
  if (!LoadAttribution(archive, who, reason) ||
      !LoadPeriods(archive, FilterOf(*who, std::nullopt, wearer), periods, reason))
    return false;
  // The first instant of each local month, and of the next year.
  std::array<Instant, 13> starts{};
  for (int m = 0; m < 13; ++m)
    starts[static_cast<size_t>(m)] =
        LocalToInstant(SecondsFromCivil({year + m / 12, m % 12 + 1, 1}));
  std::map<std::string, WearerYear> byKey;
  std::map<std::string, std::set<int>> worn;
  auto entry = [&](const Holder& h) -> WearerYear& {
    auto [at, fresh] = byKey.try_emplace(h.Key());
    if (fresh) {
      at->second.wearer = Shown(*who, h);
      at->second.person = h.person;
      at->second.oib = OibOf(*who, h);
      at->second.year = year;
    }
    return at->second;
  };
  std::vector<Piece> pieces;
  for (const PeriodView& p : periods) {
    PeriodTotals totals(archive, p);
    for (size_t m = 0; m < 12; ++m) {
      if (!Pieces(totals, *who, p, starts[m] - 1, starts[m + 1] - 1, pieces, reason)) return false;
      for (const Piece& piece : pieces) {
        if (wearer && piece.holder.wearer != *wearer) continue;
        if (!piece.touched && piece.dose.usv == 0) continue;
        WearerYear& w = entry(piece.holder);
        Add(w.months[m], piece.dose);
        Add(w.total, piece.dose);
        worn[piece.holder.Key()].insert(p.dosimeter);
      }
    }
    if (!Pieces(totals, *who, p, starts[0] - 1, starts[12] - 1, pieces, reason)) return false;
    for (const Piece& piece : pieces) {
      const ReadOutPoint& r = *piece.readOut;
      if (wearer && piece.holder.wearer != *wearer) continue;
      // A share a span cut off ends at the span's end, which stands for its read-out.
      const Instant at = piece.closing ? r.readOutTime : piece.end;
      const bool afterYear = at >= starts[12];
      if (at < starts[0] || (afterYear && piece.dose.usv == 0 && !piece.dose.lowerBound)) continue;
      WearerYear& w = entry(piece.holder);
      // A readjust since the read-out before in the period: both factors.
      const size_t k = static_cast<size_t>(&r - p.readOuts.data());
      const int before = k > 0 ? p.readOuts[k - 1].factorC : r.factorC;
      w.readOuts.push_back({p.dosimeter, at, r.fileName, piece.dose, piece.correction, afterYear,
                            r.factorC, before != r.factorC ? before : 0, r.id});
      worn[piece.holder.Key()].insert(p.dosimeter);
    }
  }
  for (auto& [key, w] : byKey) {
    w.dosimeters.assign(worn[key].begin(), worn[key].end());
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
  SortByName(wearers);
  return true;
}

bool Assignments(ArchiveBackend& archive, const std::optional<int>& dosimeter,
                 std::vector<AssignmentLine>& lines, std::string& reason) {
  lines.clear();
  std::optional<Attribution> who;
  std::vector<PeriodView> periods;
  PeriodFilter filter;
  filter.dosimeter = dosimeter;
  if (!LoadAttribution(archive, who, reason) || !LoadPeriods(archive, filter, periods, reason))
    return false;
  // The periods of a dosimeter in time order (the backend gives them by start).
  std::stable_sort(periods.begin(), periods.end(), [](const PeriodView& a, const PeriodView& b) {
    return a.dosimeter < b.dosimeter;
  });
  std::string lastKey;
  for (const PeriodView& p : periods) {
    for (size_t k = 0; k < p.readOuts.size(); ++k) {
      const ReadOutPoint& r = p.readOuts[k];
      for (const Share& share : who->Shares(p.dosimeter, r, StretchBegin(p, k), r.pointTime)) {
        const bool closing = share.end == r.pointTime;
        const std::string key = std::to_string(p.dosimeter) + share.holder.Key();
        if (lines.empty() || key != lastKey) {
          AssignmentLine l;
          l.dosimeter = p.dosimeter;
          l.wearer = share.holder.wearer;
          l.person = share.holder.person;
          l.first = ShownBegin(p, k, share.begin);
          lines.push_back(l);
          lastKey = key;
        }
        AssignmentLine& l = lines.back();
        l.last = closing ? r.readOutTime : share.end;
        if (closing) l.readOuts.push_back(r.readOutTime);
        if (share.correction && std::find(l.corrections.begin(), l.corrections.end(),
                                          share.correction) == l.corrections.end())
          l.corrections.push_back(share.correction);
      }
    }
  }
  return true;
}

}  // namespace dz::kex
