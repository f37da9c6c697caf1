// The file a save is about to replace: its first bytes, to see whose data it
// holds, and a second name for it beside it ("2342212T.KEX.~1~", one more than
// the highest number there, as cp --backup=numbered names its backups).
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace dz {

class OlderFiles {
 public:
  virtual ~OlderFiles() = default;
  // Up to `limit` bytes from the start of the regular file at `path`; nullopt
  // when there is none there or it cannot be read.
  virtual std::optional<std::string> ReadStart(const std::string& path, size_t limit) = 0;
  // Keeps the file at `path` under the name `path` + ".~N~" as well; the file
  // stays at `path` until a save replaces it.  A file of that name is never
  // replaced: the next number is taken.  False with the system's reason when
  // no such name could be made; nothing has changed then.
  virtual bool KeepNumberedBackup(const std::string& path, std::string& backupName,
                                  std::string& reason) = 0;
};

// The real one, on the file system.  The backup is a hard link to the older
// file (nothing is copied, and the older file's bytes are already on the
// disk); where the file system has no hard links, an exclusively created copy.
class FileSystemOlderFiles : public OlderFiles {
 public:
  std::optional<std::string> ReadStart(const std::string& path, size_t limit) override;
  bool KeepNumberedBackup(const std::string& path, std::string& backupName,
                          std::string& reason) override;
};

// "NAME.~N~"; and the N of such a name for NAME, or 0 when it is none.
std::string NumberedBackupName(const std::string& path, int n);
int BackupNumberOf(const std::string& fileName, const std::string& base);

}  // namespace dz
