#include "platform/older_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace dz {
namespace {

namespace fs = std::filesystem;

// Enough tries to step over every backup made between our look at the
// directory and the link.
constexpr int kNameAttempts = 1000;

// The highest N of "base.~N~" in `dir`, 0 when there is none.
int HighestBackupNumber(const fs::path& dir, const std::string& base) {
  int highest = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const int n = BackupNumberOf(it->path().filename().string(), base);
    if (n > highest) highest = n;
  }
  return highest;
}

bool IsNameTaken(const std::error_code& ec) {
  return ec == std::errc::file_exists;
}

}  // namespace

std::string NumberedBackupName(const std::string& path, int n) {
  return path + ".~" + std::to_string(n) + "~";
}

int BackupNumberOf(const std::string& fileName, const std::string& base) {
  const std::string prefix = base + ".~";
  if (fileName.size() <= prefix.size() + 1 || fileName.compare(0, prefix.size(), prefix) != 0 ||
      fileName.back() != '~') {
    return 0;
  }
  const std::string digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - 1);
  if (digits.empty() || digits.size() > 6 || digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<std::string> FileSystemOlderFiles::ReadStart(const std::string& path, size_t limit) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool FileSystemOlderFiles::KeepNumberedBackup(const std::string& path, std::string& backupName,
                                              std::string& reason) {
  const fs::path target(path);
  int n = HighestBackupNumber(target.parent_path(), target.filename().string()) + 1;
  bool links = true;
  std::error_code ec;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++n) {
    const std::string name = NumberedBackupName(path, n);
    ec.clear();
    if (links) {
      // link() never replaces a file: a name taken meanwhile fails.
      fs::create_hard_link(target, name, ec);
      if (!ec) {
        backupName = name;
        return true;
      }
      if (IsNameTaken(ec)) continue;
      links = false;  // no hard links here: a copy instead
      ec.clear();
    }
    // copy_options::none fails on an existing file instead of replacing it.
    fs::copy_file(target, name, fs::copy_options::none, ec);
    if (!ec) {
      backupName = name;
      return true;
    }
    if (!IsNameTaken(ec)) break;
  }
  reason = ec ? ec.message() : "no free backup name";
  return false;
}

}  // namespace dz
