// Saving the data file (.KEX): summary, calibration line and one fixed-column
// line per event record, for other software to read back.  The format's lines
// and its reader are data/kex_file.h.
#pragma once
#include "program.h"

namespace dz {

// Writes the dated .KEX file; true when it is saved whole.  A failure is
// reported on the console, the file is not written and an older file of the
// name stays as it was.  A file saved whole sets LogSaved.
bool WriteDataFile(Program& p);
// The H key: WriteDataFile, whose outcome the console has shown.
void SaveDataFile(Program& p);

}  // namespace dz
