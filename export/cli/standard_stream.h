// The exporter's standard output and error: UTF-8 text as it is into a file
// or a pipe; on a Windows console as UTF-16 through WriteConsoleW, so that a
// wearer's name shows in its own letters whatever the console's code page.
#pragma once
#include <cstdio>
#include <string_view>

namespace dz::kex {

// Writes `text` whole to `stream` (stdout or stderr) and flushes it; false
// (with errno set where the C library sets it) when it could not.
bool WriteStandard(std::FILE* stream, std::string_view text);

#ifdef _WIN32
// Writes `text` to the console window (CON, "CONOUT$") the program runs in,
// as WriteStandard writes to a console, also when its standard output goes
// elsewhere; false with errno set when there is no console.
bool WriteConsoleWindow(std::string_view text);
#endif

}  // namespace dz::kex
