#include "output/older_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "output/output_texts.h"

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

OlderFileStart FileSystemOlderFiles::ReadStart(const std::string& path, size_t limit) {
  OlderFileStart start;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return start;
  start.state = OlderFileStart::State::Unreadable;
  if (ec) {
    start.reason = ec.message();
    return start;
  }
  if (!fs::is_regular_file(status)) {
    start.reason = output_texts::kNoPlainFile;
    return start;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno != 0 ? errno : EACCES;
    start.reason = std::error_code(error, std::generic_category()).message();
    return start;
  }
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) {
    start.reason = std::make_error_code(std::errc::io_error).message();
    return start;
  }
  bytes.resize(static_cast<size_t>(in.gcount()));
  start.state = OlderFileStart::State::Read;
  start.bytes = std::move(bytes);
  return start;
}

bool FileSystemOlderFiles::KeepNumberedBackup(const std::string& path, std::string& backupName,
                                              BackupKind& kind, std::string& reason) {
  const fs::path target(path);
  int n = HighestBackupNumber(target.parent_path(), target.filename().string()) + 1;
  // Each way is tried in turn until one works on this file system for this
  // user: a link needs no read permission on most systems but is refused for
  // another user's file where hard links are protected; a copy needs read
  // permission; a rename needs only the directory's.
  kind = BackupKind::Link;
  std::error_code ec;
  std::string renameReason;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++n) {
    const std::string name = NumberedBackupName(path, n);
    ec.clear();
    if (kind == BackupKind::Link) {
      // link() never replaces a file: a name taken meanwhile fails.
      fs::create_hard_link(target, name, ec);
      if (!ec) {
        backupName = name;
        return true;
      }
      if (IsNameTaken(ec)) continue;
      kind = BackupKind::Copy;
      ec.clear();
    }
    if (kind == BackupKind::Copy) {
      // copy_options::none fails on an existing file instead of replacing it.
      fs::copy_file(target, name, fs::copy_options::none, ec);
      if (!ec) {
        backupName = name;
        return true;
      }
      if (IsNameTaken(ec)) continue;
      // A copy cut short (a full disk) leaves nothing behind.
      std::error_code ignored;
      fs::remove(name, ignored);
      kind = BackupKind::Moved;
    }
    std::error_code ignored;
    if (fs::exists(name, ignored)) continue;
    if (renameNoReplace_(path, name, renameReason)) {
      backupName = name;
      return true;
    }
    break;
  }
  reason = !renameReason.empty() ? renameReason : ec ? ec.message() : "no free backup name";
  return false;
}

void FileSystemOlderFiles::UndoBackup(const std::string& path, const std::string& backupName,
                                      BackupKind kind) {
  std::error_code ec;
  if (kind == BackupKind::Moved) {
    std::string reason;
    renameNoReplace_(backupName, path, reason);  // the file keeps its backup name if this fails
    return;
  }
  fs::remove(backupName, ec);
}

}  // namespace dz
