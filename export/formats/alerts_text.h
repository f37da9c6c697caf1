// --alerts YEAR as text: one line a read-out after which the wearer's dose
// reached a level, with the level, the wearer and the figures.
#pragma once
#include <string>
#include <vector>

#include "data/dose_levels.h"
#include "export/register/read_out_alerts.h"

namespace dz::kex {

std::string AlertsText(int year, const std::vector<ReadOutAlert>& alerts, const DoseLevels& levels);

}  // namespace dz::kex
