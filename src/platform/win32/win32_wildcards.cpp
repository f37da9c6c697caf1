#include "platform/win32/win32_wildcards.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"

namespace dz {
namespace {

// Where the last part of a path begins: after its last `\` or `/`, or after
// a drive's colon ("C:*.KEX").
size_t LastPart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) return slash + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

wchar_t Folded(wchar_t c) {
  // One character, upper-cased by the system's table (Croatian letters too).
  CharUpperBuffW(&c, 1);
  return c;
}

// * and ? against a name, letters in either case; iterative, with one point
// to go back to (the last *), so no pattern takes long.
bool Matches(const std::wstring& pattern, const std::wstring& name) {
  size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool HasWildcard(const std::string& argument) {
  return argument.find_first_of("*?", LastPart(argument)) != std::string::npos;
}

std::vector<std::string> ExpandWildcards(const std::string& argument) {
  const size_t part = LastPart(argument);
  const std::string folder = argument.substr(0, part);
  const std::wstring pattern = Widen(argument.substr(part));
  std::vector<std::string> found;
  // Every name of the folder, matched here: Windows' own matching also
  // takes the short 8.3 names ("*.KEX" would find "A.KEXBAK" by its short
  // name AKEXBA~1.KEX) and treats "*.*" and trailing dots its own way.
  WIN32_FIND_DATAW entry;
  const HANDLE find =
      FindFirstFileExW(SystemPath(folder.empty() ? std::string("*") : folder + "*").c_str(),
                       FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (name[0] == L'.' && pattern[0] != L'.') continue;
    if (Matches(pattern, name)) found.push_back(folder + Narrow(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(found.begin(), found.end());  // UTF-8 bytes: code point order
  return found;
}

}  // namespace dz
