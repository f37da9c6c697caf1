// Text at the Windows boundary: UTF-8 inside the program, UTF-16 for the
// system's wide calls, and the system's own words for an error code.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace dz {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// FormatMessage's text for `error` (GetLastError()), without the trailing
// full stop and line end; "error N" where the system has no text.
std::string SystemMessage(DWORD error);

}  // namespace dz
