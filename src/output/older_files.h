// The file a save is about to replace: its first bytes, to see whose data it
// holds, and a second name for it beside it ("2342212T.KEX.~1~", one more than
// the highest number there, as cp --backup=numbered names its backups).
#pragma once
#include <cstddef>
#include <string>

namespace dz {

// What stands at a path a save will replace.
struct OlderFileStart {
  enum class State { Missing, Read, Unreadable };
  State state = State::Missing;
  std::string bytes;   // Read: up to the limit from its start
  std::string reason;  // Unreadable: the system's words
};

// How a backup keeps the older file.  A second name (a hard link) or a copy
// leaves the file where it is until the save replaces it; a file that may
// not be read can often still be renamed, and is then moved to the backup
// name at once.
enum class BackupKind { Link, Copy, Moved };

class OlderFiles {
 public:
  virtual ~OlderFiles() = default;
  // The start of whatever stands at `path`: nothing, up to `limit` bytes of a
  // regular file, or something that cannot be read (no permission, not a
  // regular file) with the reason.
  virtual OlderFileStart ReadStart(const std::string& path, size_t limit) = 0;
  // Keeps the file at `path` under the name `path` + ".~N~": a hard link
  // where the file system allows one, else a copy, else the file itself
  // renamed (`kind` says which).  A file of that name is never replaced: the
  // next number is taken.  False with the system's reason when none of these
  // could be made; nothing has changed then.
  virtual bool KeepNumberedBackup(const std::string& path, std::string& backupName,
                                  BackupKind& kind, std::string& reason) = 0;
  // Takes a backup back when the save it was made for failed: a second name
  // or copy is removed, a moved file is put back under `path`.
  virtual void UndoBackup(const std::string& path, const std::string& backupName,
                          BackupKind kind) = 0;
};

// Renames `from` to `to` unless something stands at `to`; false with the
// system's reason otherwise.  Each operating system has its own.
using RenameNoReplaceFunction = bool (*)(const std::string& from, const std::string& to,
                                         std::string& reason);

// The real one, on the file system.
class FileSystemOlderFiles : public OlderFiles {
 public:
  explicit FileSystemOlderFiles(RenameNoReplaceFunction renameNoReplace)
      : renameNoReplace_(renameNoReplace) {}
  OlderFileStart ReadStart(const std::string& path, size_t limit) override;
  bool KeepNumberedBackup(const std::string& path, std::string& backupName, BackupKind& kind,
                          std::string& reason) override;
  void UndoBackup(const std::string& path, const std::string& backupName, BackupKind kind) override;

 private:
  RenameNoReplaceFunction renameNoReplace_;
};

// "NAME.~N~"; and the N of such a name for NAME, or 0 when it is none.
std::string NumberedBackupName(const std::string& path, int n);
int BackupNumberOf(const std::string& fileName, const std::string& base);

}  // namespace dz
