#include "export/cli/standard_stream.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/win32/win32_text.h"
#endif

namespace dz::kex {
namespace {

bool WriteBytes(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

#ifdef _WIN32
// UTF-8 text to a console as UTF-16, whatever the console's code page.
bool WriteWide(HANDLE console, std::string_view text) {
  const std::wstring wide = Widen(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    // In pieces: older consoles take no more than some 32 K at once.  A
    // piece never ends between the two halves of a surrogate pair.
    DWORD size = static_cast<DWORD>(rest.size() < 8192 ? rest.size() : 8192);
    if (size < rest.size() && rest[size - 1] >= 0xD800 && rest[size - 1] <= 0xDBFF) --size;
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), size, &written, nullptr) || written == 0) {
      errno = EIO;
      return false;
    }
    rest.remove_prefix(written);
  }
  return true;
}
#endif

}  // namespace

bool WriteStandard(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // What the C library holds goes first, in order.
    std::fflush(stream);
    return WriteWide(handle, text);
  }
#endif
  return WriteBytes(stream, text);
}

#ifdef _WIN32
bool WriteConsoleWindow(std::string_view text) {
  std::fflush(stdout);  // what went to standard output before, first
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    errno = ENXIO;
    return false;
  }
  const bool ok = WriteWide(console, text);
  CloseHandle(console);
  return ok;
}
#endif

}  // namespace dz::kex
