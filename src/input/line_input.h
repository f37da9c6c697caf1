// Line input on the console: a text line with Backspace editing and a number.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program.h"

namespace dz {

// Reads one line up to Enter, echoing it; Backspace edits.  At most maxLength
// characters are kept; the rest of the line is discarded.
std::string ReadLineText(Program& p, size_t maxLength);
// Reads a number: blanks and empty lines before it are skipped, text after it
// is discarded.  A line that is no number is reported in words on the console
// and gives no number.
std::optional<int32_t> ReadLineNumber(Program& p);
// The parsing rule of ReadLineNumber on one line: nullopt when blank or no number.
std::optional<int32_t> ParseNumberLine(std::string_view line, bool* blank = nullptr);

}  // namespace dz
