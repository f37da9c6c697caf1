/*
 * Works out which data files the arguments of a command stand for. Arguments are first checked and
 * expanded to names, then folders are replaced by the data files below them; a separate step can
 * add the numbered backups lying beside each file. Problems with one argument are collected in a
 * list and do not stop the others. The order of the arguments is kept throughout, and what comes
 * out of one folder or one set of backups is sorted.
 */
#include "export/cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "export/cli/output_target.h"
#include "export/readout/name_text.h"
#include "platform/file_access.h"

namespace dz::kex {
namespace fs = std::filesystem;

bool IsDataFileName(std::string_view name) {
  if (EndsWithNoCase(name, ".kex")) return true;
  // "NAME.KEX.~N~"
  if (name.size() < 4 || name.back() != '~') return false;
  // For "A.KEX.~3~" the search finds ".~" at 5, the digit at 7 is checked, and the first five
  // characters, "A.KEX", must end in .kex. The length test above keeps size() - 2 from wrapping
  // round.
  const size_t open = name.rfind(".~", name.size() - 2);
  // At least one digit must stand between the tildes: "A.KEX.~~" is refused here.
  if (open == std::string_view::npos || open + 3 > name.size() - 1) return false;
  for (size_t i = open + 2; i + 1 < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return EndsWithNoCase(name.substr(0, open), ".kex");
}

// `failed` may be null for a caller that wants only the names; arguments with a problem are then
// dropped without a report.
std::vector<std::string> NamedFiles(const std::vector<std::string>& args,
                                    std::vector<FailedFile>* failed) {
  std::vector<std::string> named;
  for (const std::string& arg : args) {
    if (const std::string problem = PathProblem(arg); !problem.empty()) {
      if (failed) failed->push_back({arg, {0, problem}});
      continue;
    }
    if (std::vector<std::string> names; ExpandsArgument(arg, names)) {
      if (names.empty() && failed) failed->push_back({arg, {0, "no such file"}});
      named.insert(named.end(), names.begin(), names.end());
      continue;
    }
    named.push_back(arg);
  }
  return named;
}

std::vector<std::string> ExpandInputs(const std::vector<std::string>& args,
                                      std::vector<FailedFile>& failed) {
  const std::vector<std::string> named = NamedFiles(args, &failed);
  std::vector<std::string> files;
  for (const std::string& arg : named) {
    std::error_code ec;
    // Whatever is not a folder passes through, even a name that does not exist; reporting that is
    // left to the reading of the file.
    if (!fs::is_directory(FsPath(arg), ec)) {
      files.push_back(arg);
      continue;
    }
    std::vector<std::string> found;
    // Links to folders are not followed: a loop of them cannot make the walk endless.
    fs::recursive_directory_iterator it(FsPath(arg), fs::directory_options::skip_permission_denied,
                                        ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Kept apart from ec: an entry whose type cannot be found out is skipped, while an error in
      // ec would end the whole walk.
      std::error_code typeError;
      if (it->is_regular_file(typeError) && IsDataFileName(Utf8Name(it->path().filename())))
        found.push_back(Utf8Name(it->path()));
    }
    // A walk that breaks off drops the files found so far, so a folder is never taken in part
    // without the operator knowing.
    if (ec) {
      failed.push_back({arg, {0, "the folder cannot be read: " + ec.message()}});
      continue;
    }
    if (found.empty()) {
      failed.push_back({arg, {0, "a folder without data files (NAME.KEX or NAME.KEX.~N~)"}});
      continue;
    }
    // The order in which a folder lists its entries is not defined; sorting makes each run give
    // the same result.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

namespace {

// N of "NAME.~N~" after `base` (the name given), or 0 when the name is no
// backup of it.
long BackupNumber(const std::string& name, const std::string& base) {
  if (name.size() < base.size() + 4 || name.compare(0, base.size(), base) != 0) return 0;
  const std::string tail = name.substr(base.size());
  if (tail.compare(0, 2, ".~") != 0 || tail.back() != '~' || tail.size() > 14) return 0;
  long n = 0;
  for (size_t i = 2; i + 1 < tail.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(tail[i]))) return 0;
    // Builds the number digit by digit: ".~12~" gives 1, then 12. A backup numbered 0 cannot be
    // told from no backup and is left out.
    n = n * 10 + (tail[i] - '0');
  }
  return n;
}

// The file's path as a key, so that a.KEX and ./a.KEX are one file.
std::string Key(const std::string& name) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(FsPath(name), ec);
  return ec ? name : Utf8Name(p);
}

}  // namespace

std::vector<std::string> WithBackupsBeside(const std::vector<std::string>& files,
                                           std::vector<std::string>& added) {
  std::set<std::string> given;
  // All given files are entered before the first folder is searched, so a backup named later on
  // the command line is not added earlier as well.
  for (const std::string& f : files) given.insert(Key(f));
  std::vector<std::string> out;
  for (const std::string& f : files) {
    out.push_back(f);
    std::error_code ec;
    const fs::path path = FsPath(f);
    if (!EndsWithNoCase(f, ".kex") || !fs::is_regular_file(path, ec)) continue;
    // A bare file name has an empty parent path, which cannot be listed; "." stands for the
    // current folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string base = Utf8Name(path.filename());
    std::vector<std::pair<long, std::string>> backups;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const std::string name = Utf8Name(it->path().filename());
      const long n = BackupNumber(name, base);
      std::error_code typeError;
      if (n == 0 || !it->is_regular_file(typeError)) continue;
      // Keeps the folder as it was typed: data/A.KEX leads to data/A.KEX.~1~, and A.KEX to
      // A.KEX.~1~ without a "./" in front.
      const std::string shown =
          path.has_parent_path() ? Utf8Name(path.parent_path() / it->path().filename()) : name;
      // The insert fails for a file already given or already added, so each backup enters the list
      // once.
      if (given.insert(Key(shown)).second) backups.emplace_back(n, shown);
    }
    // Sorts by the number, not the text, which puts .~2~ before .~10~.
    std::sort(backups.begin(), backups.end());
    for (const auto& [n, name] : backups) {
      out.push_back(name);
      added.push_back(name);
    }
  }
  return out;
}

}  // namespace dz::kex
