/*
 * Judges a path by its form (UNC, drive letter or neither) and asks Windows about the root that
 * follows from it. The problem check and the network check share ShareOf; RootOf and DriveType
 * serve the network check alone. SystemPath stands apart: it only rewrites the path's text.
 */
#include "platform/win32/win32_paths.h"

#include <vector>

#include "output/windows_names.h"
#include "platform/storage.h"
#include "platform/win32/win32_text.h"

namespace dz {
namespace {

// \\server\share of a UNC path, with `\` (also from the \\?\UNC\ form).
std::wstring ShareOf(const std::wstring& path) {
  // For example, \\?\UNC\srv\data\a.txt becomes \\srv\data\a.txt and is cut at the fourth
  // backslash, giving \\srv\data. A path with fewer separators comes back whole.
  std::wstring rest = path;
  for (wchar_t& c : rest)
    if (c == L'/') c = L'\\';
  if (rest.rfind(L"\\\\?\\UNC\\", 0) == 0) rest = L"\\\\" + rest.substr(8);
  const size_t server = rest.find(L'\\', 2);
  if (server == std::wstring::npos) return rest;
  const size_t share = rest.find(L'\\', server + 1);
  return share == std::wstring::npos ? rest : rest.substr(0, share);
}

// The root of the drive or share `path` is on ("C:\", "\\server\share\"),
// for GetDriveTypeW; empty for a relative path without a drive (the current
// folder's drive is then meant).
std::wstring RootOf(const std::string& path) {
  if (IsUncPath(path)) return ShareOf(Widen(path)) + L"\\";
  if (const char drive = DriveLetterOf(path))
    return std::wstring{static_cast<wchar_t>(drive), L':', L'\\'};
  return {};
}

UINT DriveType(const std::string& path) {
  std::wstring root = RootOf(path);
  if (root.empty()) {
    // Mounted folders aside, the current folder's drive.
    wchar_t current[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
    // When the buffer is too small the call returns the size it needs, so a large result means
    // `current` was not filled.
    if (n == 0 || n >= MAX_PATH) return DRIVE_UNKNOWN;
    root = RootOf(Narrow(current));
    if (root.empty()) return DRIVE_UNKNOWN;
  }
  return GetDriveTypeW(root.c_str());
}

std::string DeviceText(const std::string& device) {
  return device + " is " + WindowsDeviceKind(device) + " of Windows, not a file name";
}

}  // namespace

std::string WindowsPathProblem(const std::string& path) {
  const std::string device = WindowsDeviceName(path);
  if (!device.empty()) return DeviceText(device);
  if (const char drive = DriveLetterOf(path); drive && !IsUncPath(path)) {
    // Only a letter with no drive behind it is refused; a drive that is merely without a disk has
    // another type and passes.
    const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR)
      return std::string("drive ") + drive + ": does not exist";
  }
  if (IsUncPath(path)) {
    const std::wstring share = ShareOf(Widen(path));
    if (GetFileAttributesW((share + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      return "the network path " + Narrow(share) + " cannot be reached: " + SystemMessage(error);
    }
  }
  return {};
}

std::string NetworkLocation(const std::string& path) {
  if (IsUncPath(path)) return "a network path (" + Narrow(ShareOf(Widen(path))) + ")";
  if (DriveType(path) != DRIVE_REMOTE) return {};
  // Empty when the path names no drive: DriveType then judged the current folder, so there is no
  // letter to show.
  const std::wstring root = RootOf(path);
  if (!root.empty()) return "a network drive (" + Narrow(root.substr(0, 2)) + ")";
  return "a network drive (the current folder's)";
}

std::string NetworkFileSystemOf(const std::string& path) {
  return NetworkLocation(path);
}

std::wstring SystemPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::vector<wchar_t> full(n);
  if (GetFullPathNameW(wide.c_str(), n, full.data(), nullptr) == 0) return wide;
  const std::wstring absolute(full.data());
  // \\srv\data\x becomes \\?\UNC\srv\data\x, its two leading backslashes dropped.
  if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

}  // namespace dz
