// Dated files share a name when the dosimeters' numbers end in the same
// three digits (1234 and 2234 read on one day both write 2342212T.KEX), and
// when one dosimeter is read twice on a day with a dose reset between (a new
// measuring period).  Before a dated file replaces a file that is not this
// dosimeter's of this measuring period, the older file is kept under a
// numbered backup name beside it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program.h"

namespace dz {

// The number on the "Dozimetar broj:" line of a data file, report or hex
// dump; nullopt when the text has no such line with a number.
std::optional<uint32_t> DosimeterNumberInText(std::string_view text);
// The start of the measuring period on the "Startno vrijeme" line of such a
// file ("7.8.2011. 09:05:03"); nullopt when the text has no such line.
std::optional<std::string> StartTimeInText(std::string_view text);
// The same for the measuring period in EeImage, as the dated files write it.
std::string StartTimeText(const EeImage& image);

// Arms the report channel, which has the dated file `name` open, so that
// whatever stands at `name` when the new file is complete is kept as
// NAME.~N~ just before the new file takes its name, and the console then
// says so on one line (and KeptOlder gets the line).  Only this dosimeter's file of this measuring
// period is replaced without a backup.  When the older file cannot be kept, the save fails with the
// reason and the older file stays as it was; when the save fails for any other reason, no backup is
// left behind.
void KeepOlderDatedFile(Program& p, const std::string& name);

}  // namespace dz
