// The lists of --persons, --corrections and --assignments as text or CSV,
// and the note on likely splits that --people and --persons end with.
#pragma once
#include <string>
#include <vector>

#include "export/cli/options.h"
#include "export/formats/table.h"
#include "export/register/identities.h"
#include "export/register/register_queries.h"

namespace dz::kex {

// "possibly one person" lines for each group, with the commands that join
// its names to one person of the register `target` (the person that owns one
// of them already, else ID); empty for no group.
std::string SplitNotes(const std::vector<std::vector<std::string>>& groups, const Attribution& who,
                       const std::string& target);
// Each list as text, and as the table of its CSV and spreadsheet.
std::string PersonsText(const Attribution& who);
Table PersonsTable(const Attribution& who);
std::string CorrectionsText(const Attribution& who);
Table CorrectionsTable(const Attribution& who);
std::string AssignmentsText(const std::vector<AssignmentLine>& lines, const Attribution& who);
Table AssignmentsTable(const std::vector<AssignmentLine>& lines);

}  // namespace dz::kex
