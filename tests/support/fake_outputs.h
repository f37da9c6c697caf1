// Test doubles of the machine's files, printer devices and print commands:
// everything saved or printed stays in memory for the test to read, and any
// step can be told to fail with a reason.
#pragma once
#include <map>
#include <set>
#include <string>

#include "platform/text_outputs.h"

namespace dz::test {

// Files saved whole or not at all, as the real writer does.  A failure
// reason set for a step makes every save fail there.
class FakeFileWriter : public AtomicFileWriter {
 public:
  std::unique_ptr<AtomicFile> Begin(const std::string& path, FileFailure& failure) override;

  std::map<std::string, std::string> files;  // what completed saves left
  std::string failBegin, failWrite, failCommit;
  int saves = 0;  // saves begun
};

// Older files among the fake's saved files: a backup is a copy in `files`
// under the next numbered name (or the file moved there, for a file in
// `unreadable`, which cannot be read).  `failBackup` makes every backup fail.
class FakeOlderFiles : public OlderFiles {
 public:
  explicit FakeOlderFiles(FakeFileWriter& files) : files_(files) {}
  OlderFileStart ReadStart(const std::string& path, size_t limit) override;
  bool KeepNumberedBackup(const std::string& path, std::string& backupName, BackupKind& kind,
                          std::string& reason) override;
  void UndoBackup(const std::string& path, const std::string& backupName, BackupKind kind) override;

  std::string failBackup;
  std::set<std::string> unreadable;

 private:
  FakeFileWriter& files_;
};

// Printers: `devices` holds what each special file received, `printed` what
// each print command read; `commandEnds` scripts how a command ends (by
// default with status 0 and no output).
class FakeTextOutputs : public TextOutputs {
 public:
  AtomicFileWriter& Files() override { return files; }
  OlderFiles& Older() override { return older; }
  bool IsSpecialFile(const std::string& path) override { return devices.count(path) > 0; }
  std::unique_ptr<PrinterDevice> OpenDevice(const std::string& path, std::string& reason) override;
  std::unique_ptr<PrintCommand> StartCommand(const std::string& command,
                                             std::string& reason) override;

  FakeFileWriter files;
  FakeOlderFiles older{files};
  std::map<std::string, std::string> devices;
  std::map<std::string, std::string> deviceFailures;  // device -> the reason its writes fail
  // Device or command -> what each of its writes comes back with instead of Written.
  std::map<std::string, OutputWrite> writeResults;
  std::map<std::string, std::string> printed;
  std::map<std::string, CommandEnd> commandEnds;
  std::set<std::string> killed;  // commands stopped before they finished
};

}  // namespace dz::test
