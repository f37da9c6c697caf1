// The read-outs of a year after which a wearer's dose reached a level: the
// month of the read-out up to it, or the year up to it, at or above the
// investigation level or the annual limit.  The same figures the read-out
// station holds against the levels when it files a read-out.
#pragma once
#include <string>
#include <vector>

#include "data/dose_levels.h"
#include "export/register/archive_backend.h"
#include "export/register/register_queries.h"

namespace dz::kex {

struct ReadOutAlert {
  std::string wearer;
  int dosimeter = 0;
  Instant time = 0;  // the PC clock at the read-out
  std::string fileName;
  Dose month;  // the wearer's month of the read-out, up to it
  Dose year;   // the wearer's year, up to it
  LevelReached level = LevelReached::None;
};

// Every such read-out of `year`, by time.
bool ReadOutAlerts(ArchiveBackend& archive, int year, const DoseLevels& levels,
                   std::vector<ReadOutAlert>& alerts, std::string& reason);

}  // namespace dz::kex
