/*
 * Appends bytes to a log file and reports success only once they are flushed to the disk. Each
 * call opens and closes the file itself, so nothing is kept between calls.
 */
#include "platform/win32/win32_line_log.h"

#include <windows.h>

#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"

namespace dz {

bool Win32LineLog::Append(const std::string& path, std::string_view bytes, std::string& reason) {
  // Others may read the log while it is open here, but a second writer is refused.
  const HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = SystemMessage(GetLastError());
    return false;
  }
  LARGE_INTEGER before{};
  const LARGE_INTEGER zero{};
  bool ok = GetFileSizeEx(h, &before) && SetFilePointerEx(h, zero, nullptr, FILE_END);
  DWORD written = 0;
  ok = ok && WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size();
  if (ok) ok = FlushFileBuffers(h) != 0;
  // Taken before the calls below, which can overwrite the thread's last error.
  DWORD error = ok ? 0 : GetLastError();
  if (!ok) {
    // Half a line is no line: the log goes back to its last whole line.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile = before;
    SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
    FlushFileBuffers(h);
    if (error == 0) error = ERROR_DISK_FULL;
  }
  CloseHandle(h);
  if (!ok) reason = SystemMessage(error);
  return ok;
}

}  // namespace dz
