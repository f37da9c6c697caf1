// The yearly report's figures from the register: each wearer's months, year
// and read-outs from the same per-wearer query as --period --by wearer
// (register_queries.h), and each dosimeter's latest read-out, over any
// archive backend.
#pragma once
#include <string>

#include "export/register/archive_backend.h"
#include "export/register/year_figures.h"

namespace dz::kex {

// The figures of `year` (local months); false with the backend's reason.
bool QueryYearFigures(ArchiveBackend& archive, int year, YearFigures& out, std::string& reason);

}  // namespace dz::kex
