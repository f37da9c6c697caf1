// Dated files of two dosimeters share a name when their numbers end in the
// same three digits (1234 and 2234 read on one day both write 2342212T.KEX).
// Before a dated file replaces one that holds another dosimeter's data, the
// older file is kept under a numbered backup name beside it.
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

// Before `name` is written for the dosimeter in EeImage: when a file of that
// name holds another dosimeter's data, it is kept as NAME.~N~ and the console
// says so on one line naming both.  The same dosimeter's file, a file that
// names no dosimeter, and no file at all are left to be replaced as before.
// False when the older file could not be kept: the console says why, and the
// new file must not be written (the older one stays as it was).
bool KeepOtherDosimetersFile(Program& p, const std::string& name);

}  // namespace dz
