/*
 * Decides who holds each stretch of dose. The constructor sorts the corrections and settles once
 * which of them stand after the undos. Shares then cuts a stretch at the ends of span corrections
 * and gives each piece to the correction that governs it, or else to the wearer of the closing
 * read-out, with HolderOf turning a wearer's name into a person.
 */
#include "export/register/identities.h"

#include <algorithm>
#include <limits>
#include <set>

namespace dz::kex {

bool IsValidOib(const std::string& oib) {
  if (oib.size() != 11 ||
      !std::all_of(oib.begin(), oib.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // This is the ISO 7064 MOD 11,10 check. For 1234567890, a runs 2, 8, 2, 1, 1, 3, 9, 3, 4, 8, so
  // the check digit is 11 - 8 = 3.
  int a = 10;
  for (size_t i = 0; i < 10; ++i) {
    a = (a + (oib[i] - '0')) % 10;
    if (a == 0) a = 10;
    a = (a * 2) % 11;
  }
  // Here a is 1 to 10; the last modulo turns the 10 that a = 1 gives into 0.
  const int check = (11 - a) % 10;
  return check == oib[10] - '0';
}

Attribution::Attribution(Identities identities) : identities_(std::move(identities)) {
  std::vector<Correction>& all = identities_.corrections;
  // Shares relies on this order too: its last match is the latest correction.
  std::sort(all.begin(), all.end(),
            [](const Correction& a, const Correction& b) { return a.number < b.number; });
  // Flags are kept at number - 1, up to the highest number; gaps in the numbering stay false.
  const int64_t last = all.empty() ? 0 : all.back().number;
  effective_.assign(static_cast<size_t>(last), false);
  for (const Correction& c : all)
    if (c.number >= 1) effective_[static_cast<size_t>(c.number - 1)] = true;
  // An undo names an earlier correction; the latest undo decides first, so
  // an undo that is itself undone takes nothing away.
  for (auto c = all.rbegin(); c != all.rend(); ++c) {
    // If 5 undoes 4 and 4 undoes 3, then 5 clears 4 first, 4 is skipped here, and 3 stands.
    if (c->kind != CorrectionKind::Undo || !Effective(c->number)) continue;
    if (c->undoes >= 1 && c->undoes < c->number)
      effective_[static_cast<size_t>(c->undoes - 1)] = false;
  }
}

bool Attribution::Effective(int64_t number) const {
  return number >= 1 && static_cast<size_t>(number) <= effective_.size() &&
         effective_[static_cast<size_t>(number - 1)];
}

const Person* Attribution::FindPerson(const std::string& id) const {
  for (const Person& p : identities_.persons)
    if (p.id == id) return &p;
  return nullptr;
}

const Person* Attribution::OwnerOf(const std::string& wearer, Instant at, int dosimeter) const {
  const Person* owner = nullptr;
  for (const PersonName& n : identities_.names) {
    if (n.wearer != wearer) continue;
    // Both ends belong to the range, and a missing end leaves it open.
    if ((n.from && at < *n.from) || (n.to && at > *n.to)) continue;
    if (n.dosimeter && *n.dosimeter != dosimeter) continue;
    owner = FindPerson(n.person);  // the latest assignment decides
  }
  return owner;
}

Holder Attribution::HolderOf(const std::string& wearer, const std::string& person, Instant at,
                             int dosimeter) const {
  Holder h;
  h.wearer = wearer;
  // A person named by the correction wins over the owner of the name; with neither, the person
  // stays empty.
  if (!person.empty()) {
    h.person = person;
  } else if (const Person* owner = OwnerOf(wearer, at, dosimeter)) {
    h.person = owner->id;
  }
  return h;
}

std::vector<Share> Attribution::Shares(int dosimeter, const ReadOutPoint& closing, Instant begin,
                                       Instant end) const {
  // The stretch's own correction, if any: the latest effective one of its read-out.
  const Correction* whole = nullptr;
  // The set keeps the cuts sorted and without duplicates, so neighbours bound one piece. A stretch
  // from 100 to 200 with a span from 151 to 180 is cut at 150 and 180.
  std::set<Instant> cuts = {begin, end};
  for (const Correction& c : identities_.corrections) {
    if (!Effective(c.number)) continue;
    if (c.kind == CorrectionKind::ReadOut && c.readOut == closing.contentHash) whole = &c;
    if (c.kind == CorrectionKind::Span && c.dosimeter == dosimeter) {
      // A span covers (from - 1, to]; its ends cut the stretch where they lie in it.
      for (Instant at : {c.from - 1, c.to})
        if (at > begin && at < end) cuts.insert(at);
    }
  }
  std::vector<Share> shares;
  // With begin equal to end the set holds a single cut, and the loop below would give no share.
  if (end <= begin) {
    // A stretch of no length (two read-outs at one point) is one share, too:
    // every stretch has its holder.
    Share s;
    s.begin = begin;
    s.end = end;
    s.holder = whole ? HolderOf(whole->toWearer, whole->toPerson, end, dosimeter)
                     : HolderOf(closing.wearer, "", closing.readOutTime, dosimeter);
    s.correction = whole ? whole->number : 0;
    return {s};
  }
  for (auto at = cuts.begin(); std::next(at) != cuts.end(); ++at) {
    const Instant lo = *at, hi = *std::next(at);
    // The read-out's correction competes by number: as 7 it beats span 5 but yields to span 9.
    const Correction* by = whole;
    for (const Correction& c : identities_.corrections) {
      if (!Effective(c.number) || c.kind != CorrectionKind::Span || c.dosimeter != dosimeter)
        continue;
      // Span ends are cuts, so a span covers a piece wholly or not at all.
      const bool covers = c.from - 1 <= lo && hi <= c.to;
      if (covers && (!by || c.number > by->number)) by = &c;
    }
    Share s;
    s.begin = lo;
    s.end = hi;
    if (by) {
      // A corrected name is looked up at the piece's end, an uncorrected one at the read-out time.
      s.holder = HolderOf(by->toWearer, by->toPerson, hi, dosimeter);
      s.correction = by->number;
    } else {
      s.holder = HolderOf(closing.wearer, "", closing.readOutTime, dosimeter);
    }
    // Shares of one holder side by side are one.
    if (!shares.empty() && shares.back().holder.Key() == s.holder.Key() &&
        shares.back().correction == s.correction) {
      // Pieces touch, so moving the end is enough; a different correction number keeps shares of
      // one holder apart.
      shares.back().end = hi;
    } else {
      shares.push_back(s);
    }
  }
  return shares;
}

}  // namespace dz::kex
