// Who each stretch of dose belongs to, once the register's persons, their
// names and the corrections (identity_rows.h) are applied to the read-outs:
// the Attribution every query goes through.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/register/archive_backend.h"

namespace dz::kex {

// True when `oib` is 11 digits whose last is the ISO 7064 MOD 11,10 check
// digit of the ten before it.
bool IsValidOib(const std::string& oib);

// Who a stretch of dose belongs to: a person, or a wearer name that no
// person owns (which stands for itself, as before persons existed).
struct Holder {
  std::string person;  // the person's identifier; empty for a wearer
  std::string wearer;  // the wearer name (a person's: the name the stretch carries)
  // One key for grouping: persons and wearers never collide.
  std::string Key() const { return person.empty() ? "w:" + wearer : "p:" + person; }
};

// One holder's part of a stretch: (begin, end], the correction that gave it
// (0: none) and the wearer name the read-out gave it.
struct Share {
  Holder holder;
  Instant begin = 0, end = 0;
  int64_t correction = 0;
};

class Attribution {
 public:
  explicit Attribution(Identities identities);
  // The effective corrections: those no effective undo names.
  bool Effective(int64_t number) const;
  // The shares of the stretch that `closing` (a read-out of `dosimeter`)
  // closes, from after `begin` to `end`: one share when no span correction
  // cuts it.
  std::vector<Share> Shares(int dosimeter, const ReadOutPoint& closing, Instant begin,
                            Instant end) const;
  // The person who owns `wearer` at `at` on `dosimeter`, if any.
  const Person* OwnerOf(const std::string& wearer, Instant at, int dosimeter) const;
  const Person* FindPerson(const std::string& id) const;
  const Identities& All() const { return identities_; }
  bool HasPersons() const { return !identities_.persons.empty(); }
  bool HasCorrections() const { return !identities_.corrections.empty(); }

 private:
  Holder HolderOf(const std::string& wearer, const std::string& person, Instant at,
                  int dosimeter) const;
  Identities identities_;
  std::vector<bool> effective_;  // by number - 1
};

}  // namespace dz::kex
