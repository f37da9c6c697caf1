#include "export/cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "export/cli/output_target.h"
#include "export/readout/name_text.h"

namespace dz::kex {
namespace fs = std::filesystem;

bool IsDataFileName(std::string_view name) {
  if (EndsWithNoCase(name, ".kex")) return true;
  // "NAME.KEX.~N~"
  if (name.size() < 4 || name.back() != '~') return false;
  const size_t open = name.rfind(".~", name.size() - 2);
  if (open == std::string_view::npos || open + 3 > name.size() - 1) return false;
  for (size_t i = open + 2; i + 1 < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return EndsWithNoCase(name.substr(0, open), ".kex");
}

std::vector<std::string> ExpandInputs(const std::vector<std::string>& args,
                                      std::vector<FailedFile>& failed) {
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (!fs::is_directory(FsPath(arg), ec)) {
      files.push_back(arg);
      continue;
    }
    std::vector<std::string> found;
    // Links to folders are not followed: a loop of them cannot make the walk endless.
    fs::recursive_directory_iterator it(FsPath(arg), fs::directory_options::skip_permission_denied,
                                        ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code typeError;
      if (it->is_regular_file(typeError) && IsDataFileName(Utf8Name(it->path().filename())))
        found.push_back(Utf8Name(it->path()));
    }
    if (ec) {
      failed.push_back({arg, {0, "the folder cannot be read: " + ec.message()}});
      continue;
    }
    if (found.empty()) {
      failed.push_back({arg, {0, "a folder without data files (NAME.KEX or NAME.KEX.~N~)"}});
      continue;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace dz::kex
