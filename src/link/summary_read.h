// Reads the summary's live values from the instrument's RAM.
#pragma once
#include "data/summary_values.h"
#include "program.h"

namespace dz {

// The live event pointer, then the total dose, high byte first: one pass of
// five RAM reads in that order, repeated until two passes in a row agree (at
// most kAgreeingReadsAtMost passes), since the bytes carry no checksum.  The
// reads are made afresh whatever abort an earlier wait left (its key long
// since read as a menu key).  A key that ends one of them leaves AbortFlag
// set, `aborted` true and the values from there on 0; passes that never agree
// leave `unsettled` true and the last pass's values.
SummaryValues ReadSummaryValues(Program& p);

// The values of this connection's summaries: the reading this connection
// already verified (InstrumentData::Summary), or a new one, kept when it
// agreed.  So the screen, the report, the data file and the hex dump of one
// connection show one reading and never disagree.
SummaryValues SummaryValuesOfConnection(Program& p);

// Forgets the connection's reading: the next summary reads the RAM again.
void ForgetSummaryValues(Program& p);

}  // namespace dz
