// The yearly page's parts about people: the persons of the register, the
// names that are possibly one person, each dosimeter's history, and the
// corrections its stretches owe their holders to (the footnotes).  Each
// writes nothing when there is nothing to show.
#pragma once
#include <string>

#include "export/register/year_figures.h"

namespace dz::kex {

void PersonsSection(std::string& out, const YearFigures& y);
void SplitsSection(std::string& out, const YearFigures& y, const std::string& archive);
void HistorySection(std::string& out, const YearFigures& y);
void CorrectionsSection(std::string& out, const YearFigures& y);
// The footnote mark of a corrected stretch: a link to its correction.
std::string CorrectionMark(int64_t correction);

}  // namespace dz::kex
