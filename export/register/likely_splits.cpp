/*
 * Wearer names are compared by their folded form to find spellings that may mean one person.
 * RegisterNames gathers the names in use, LikelySplits groups those that fold alike, and NearNames
 * does the same for a single name. Nothing here changes the register.
 */
#include "export/register/likely_splits.h"

#include <algorithm>
#include <map>
#include <set>

#include "text/croatian_order.h"
#include "text/latin_letters.h"

namespace dz::kex {

std::vector<std::vector<std::string>> LikelySplits(const std::vector<std::string>& names,
                                                   const Attribution& who) {
  // The inner set drops repeated names, so one spelling given twice does not make a group of two.
  std::map<std::string, std::set<std::string>> byFold;
  for (const std::string& n : names)
    if (!n.empty()) byFold[FoldedName(n)].insert(n);
  std::vector<std::vector<std::string>> groups;
  for (const auto& [fold, group] : byFold) {
    if (group.size() < 2) continue;
    // Joined already: one person owns every name of the group (at some time).
    std::set<std::string> owners;
    // Both conditions are needed. If one person owns the first spelling and nobody the second,
    // there is one owner but the group is still shown; two owners also keep it. Time spans and
    // dosimeters of the names are not looked at.
    bool allOwned = true;
    for (const std::string& n : group) {
      bool owned = false;
      for (const PersonName& pn : who.All().names)
        if (pn.wearer == n) {
          owners.insert(pn.person);
          owned = true;
        }
      allOwned = allOwned && owned;
    }
    if (allOwned && owners.size() == 1) continue;
    std::vector<std::string> list(group.begin(), group.end());
    std::sort(list.begin(), list.end(), CroatianLess);
    groups.push_back(std::move(list));
  }
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return CroatianLess(a.front(), b.front()); });
  return groups;
}

bool RegisterNames(ArchiveBackend& archive, const Attribution& who, std::vector<std::string>& names,
                   std::string& reason) {
  std::vector<PeriodView> periods;
  if (!archive.Periods({}, periods, reason)) return false;
  // The empty name of read-outs without a wearer is kept here; LikelySplits and NearNames pass
  // over it.
  std::set<std::string> all;
  for (const PeriodView& p : periods)
    for (const ReadOutPoint& r : p.readOuts) all.insert(r.wearer);
  for (const PersonName& n : who.All().names) all.insert(n.wearer);
  for (const Correction& c : who.All().corrections)
    if (!c.toWearer.empty()) all.insert(c.toWearer);
  names.assign(all.begin(), all.end());
  std::sort(names.begin(), names.end(), CroatianLess);
  return true;
}

std::string TypedWearer(const std::string& typed) {
  // NFC comes first, so the comparison, which is exact and minds case, sees composed letters.
  const std::string nfc = ToNfc(typed);
  return nfc == "bez imena" ? "" : nfc;
}

std::vector<std::string> NearNames(const std::vector<std::string>& names, const std::string& name) {
  const std::string fold = FoldedName(name);
  std::vector<std::string> near;
  for (const std::string& n : names)
    if (n != name && !n.empty() && FoldedName(n) == fold) near.push_back(n);
  return near;
}

}  // namespace dz::kex
