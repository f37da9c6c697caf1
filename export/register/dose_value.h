// A dose as the register's queries, the year figures and every writer carry
// it: in uSv, with what it may only be.
#pragma once

namespace dz::kex {

// A dose and whether it is only a lower bound (the counter saturated in it).
// `estimated`: part of it is a share of dose whose time the instrument did not
// keep (after the last record of a full event memory), spread over its
// stretch in proportion to time.
struct Dose {
  double usv = 0;
  bool lowerBound = false;
  bool estimated = false;
};

}  // namespace dz::kex
