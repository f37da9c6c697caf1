#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_access.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"

namespace dz {
namespace {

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

}  // namespace

std::FILE* OpenForReading(const std::string& path, FileKind& kind, long long& size,
                          std::string& reason) {
  std::FILE* f = _wfopen(SystemPath(path).c_str(), L"rb");  // the path is UTF-8
  if (!f) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct _stat64 st {};
  if (_fstat64(_fileno(f), &st) != 0) {
    reason = std::strerror(errno);
    std::fclose(f);
    return nullptr;
  }
  // Anything but a file or a folder is "not a regular file" here.
  kind = (st.st_mode & _S_IFMT) == _S_IFREG   ? FileKind::Regular
         : (st.st_mode & _S_IFMT) == _S_IFDIR ? FileKind::Directory
                                              : FileKind::Other;
  size = st.st_size;
  return f;
}

bool WriteInPlace(const std::string& path, const std::string& text, std::string& reason) {
  std::FILE* f = _wfopen(SystemPath(path).c_str(), L"wb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int error = errno;
  if (std::fclose(f) != 0 || !ok) {
    reason = std::strerror(ok ? errno : error);
    return false;
  }
  return true;
}

bool WriteStandardText(std::FILE* stream, std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // What the C library holds goes first, in order.
    std::fflush(stream);
    return WriteWide(handle, text);
  }
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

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

std::string LoginName() {
  const char* name = std::getenv("USERNAME");
  return name && *name ? name : "?";
}

}  // namespace dz
