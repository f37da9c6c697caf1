// Reads the summary's live values from the instrument's RAM.
#pragma once
#include "data/summary_values.h"
#include "program.h"

namespace dz {

// The live event pointer, then the total dose, high byte first (five RAM
// reads).  They are made afresh whatever abort an earlier wait left (its key
// long since read as a menu key).  A key that ends one of them leaves
// AbortFlag set, `aborted` true and the values from there on 0.
SummaryValues ReadSummaryValues(Program& p);

}  // namespace dz
