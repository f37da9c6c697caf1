// The data file (.KEX): summary, calibration line and one fixed-column line
// per event record, for other software to read back.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// "  Osjetljivost: " with the reference and readjust sensitivities, their
// prescaler dividers and the source code, without the line end.
std::string CalibrationLine(const EeImage& image);
// The line of record number i, without the line end.
std::string DataRecordLine(int i, const EventRecord& record);
// Writes the dated .KEX file; true when it is saved whole.  A failure is
// reported on the console, the file is not written and an older file of the
// name stays as it was.  A file saved whole sets LogSaved.
bool WriteDataFile(Program& p);
// The H key: WriteDataFile, whose outcome the console has shown.
void SaveDataFile(Program& p);

}  // namespace dz
