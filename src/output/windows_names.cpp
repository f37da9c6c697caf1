#include "output/windows_names.h"

#include <cctype>

namespace dz {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The \\?\ or \\.\ prefix of a path given to the system as it stands.
bool HasVerbatimPrefix(std::string_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == '?' || path[2] == '.') && IsSeparator(path[3]);
}

}  // namespace

std::string WindowsDeviceName(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;  // "C:prn.csv"
  std::string_view name = path.substr(start);
  // The device is the name before its first dot, without the blanks before
  // it: "NUL .txt" and "con.tar.gz" are devices too.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ')) name.remove_suffix(1);
  std::string upper;
  for (char c : name) upper += Upper(c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return upper;
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
      upper[3] >= '1' && upper[3] <= '9')
    return upper;
  return {};
}

bool IsUncPath(std::string_view path) {
  if (HasVerbatimPrefix(path)) {
    // \\?\UNC\server\share is the long form of \\server\share.
    const std::string_view rest = path.substr(4);
    return rest.size() > 4 && Upper(rest[0]) == 'U' && Upper(rest[1]) == 'N' &&
           Upper(rest[2]) == 'C' && IsSeparator(rest[3]);
  }
  return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

char DriveLetterOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return Upper(path[0]);
  return 0;
}

std::string WindowsDeviceKind(const std::string& device) {
  if (device == "CON") return "the console";
  if (device == "NUL") return "the null device";
  if (device == "PRN" || device.starts_with("LPT")) return "a printer port";
  return "a serial port";  // AUX, COM1-COM9
}

}  // namespace dz
