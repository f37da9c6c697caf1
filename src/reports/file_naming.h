// The dated file name shared by the data file, the report and the hex dump:
// the dosimeter number's last three digits, day, month and a year character.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// "0" to "9" for 1997 to 2006, "A" to "Z" for 2007 to 2032; other years
// repeat that cycle of 36, so the character is always a digit or a letter.
char YearCharacter(int year);
// The name of at most 12 characters for `extension` (".KEX", ".TXT", ".HEX"),
// from the dosimeter number in EeImage and the date of ClockNow.
std::string MakeFileName(const Program& p, const std::string& extension);
// Names the dated file for `extension` in FileName, announces it with
// "  SAVING: " and opens ReportFile on it, keeping an older file of that name
// first when it is another dosimeter's.  False when it cannot be opened or
// that file cannot be kept (the reason is on the console and nothing is
// written).
bool OpenDatedFile(Program& p, const std::string& extension);

}  // namespace dz
