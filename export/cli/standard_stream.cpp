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

}  // namespace

bool WriteStandard(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // What the C library holds goes first, in order.
    std::fflush(stream);
    const std::wstring wide = Widen(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      // In pieces: older consoles take no more than some 32 K at once.  A
      // piece never ends between the two halves of a surrogate pair.
      DWORD size = static_cast<DWORD>(rest.size() < 8192 ? rest.size() : 8192);
      if (size < rest.size() && rest[size - 1] >= 0xD800 && rest[size - 1] <= 0xDBFF) --size;
      DWORD written = 0;
      if (!WriteConsoleW(handle, rest.data(), size, &written, nullptr) || written == 0) {
        errno = EIO;
        return false;
      }
      rest.remove_prefix(written);
    }
    return true;
  }
#endif
  return WriteBytes(stream, text);
}

}  // namespace dz::kex
