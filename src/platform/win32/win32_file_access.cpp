#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "output/windows_names.h"
#include "platform/file_access.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_wildcards.h"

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

size_t FileNameStart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut != std::string::npos ? cut + 1 : path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool CreateNewFile(const std::string& name) {
  const int fd =
      _wopen(SystemPath(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

bool SyncFile(const std::string& path, std::string& reason) {
  const HANDLE h =
      CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
  if (!ok) reason = std::system_category().message(static_cast<int>(GetLastError()));
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
}

bool RenameOver(const std::string& temp, const std::string& path, bool& busy, std::string& reason) {
  // Windows renames no file over one that a program holds open: another
  // program's handle is waited for a while, then named as the reason.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(SystemPath(temp).c_str(), SystemPath(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!busy || attempt == 100) {
      reason = std::system_category().message(static_cast<int>(error));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool LinkNewName(const std::string& temp, const std::string& path, std::string& reason) {
  // MoveFileEx without MOVEFILE_REPLACE_EXISTING never replaces a file.
  if (MoveFileExW(SystemPath(temp).c_str(), SystemPath(path).c_str(), MOVEFILE_WRITE_THROUGH) ||
      GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)
    return true;
  reason = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}

bool RenamesOverOpenFiles() {
  return false;
}

bool FileDeviceAndInode(const std::string&, uint64_t&, uint64_t&) {
  return false;
}

std::string PathProblem(const std::string& path) {
  return WindowsPathProblem(path);
}

void WithEndingSignalsHeld(const std::function<void()>& step) {
  step();
}

std::filesystem::path FileSystemPath(const std::string& utf8) {
  // Past 260 characters in the long form, which the system's calls take.
  if (utf8.size() >= 200) return std::filesystem::path(SystemPath(utf8));
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string NarrowPath(const std::filesystem::path& path) {
  std::wstring shortName(MAX_PATH + 1, L'\0');
  DWORD n = GetShortPathNameW(path.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
  if (n > shortName.size()) {
    shortName.resize(n);
    n = GetShortPathNameW(path.c_str(), shortName.data(), n);
  }
  shortName.resize(n < shortName.size() ? n : 0);
  std::string name;
  for (wchar_t c : n ? shortName : path.wstring()) {
    if (c == 0 || c >= 0x80) return "";
    name += static_cast<char>(c);
  }
  return name;
}

bool ExpandsArgument(const std::string& argument, std::vector<std::string>& names) {
  if (!HasWildcard(argument)) return false;
  names = ExpandWildcards(argument);
  return true;
}

std::string BareDeviceName(const std::string& path) {
  // CON and NUL by their bare names only: with an extension or in a folder
  // they are meant as files (which the path check then refuses).
  const std::string device = WindowsDeviceName(path);
  std::string upper;
  for (char c : path) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (device == "CON" || device == "NUL") && upper == device ? device : std::string();
}

}  // namespace dz
