/*
 * Keeps files, printer devices and print commands in maps, so that a test can script failures
 * beforehand and read the results afterwards. The objects handed out hold references to the fake
 * that made them and look up their scripted outcome at each call, so a failure set after opening
 * still takes effect, and the fake must outlive them. Saved text stays inside its file object
 * until Commit puts it into the shared `files` map, which the older-file fake also reads and
 * changes for backups.
 */
#include "fake_outputs.h"

namespace dz::test {
namespace {

class FakeFile : public AtomicFile {
 public:
  FakeFile(FakeFileWriter& writer, std::string path) : writer_(writer), path_(std::move(path)) {}
  bool Write(std::string_view bytes, FileFailure& failure) override {
    if (!writer_.failWrite.empty()) return Fail(writer_.failWrite, failure);
    text_.append(bytes);
    return true;
  }
  bool Commit(FileFailure& failure) override {
    if (!writer_.failCommit.empty()) return Fail(writer_.failCommit, failure);
    // This is the only place where saved text becomes visible, so a file object destroyed before
    // Commit leaves the older content as it was.
    writer_.files[path_] = text_;
    return true;
  }

 private:
  bool Fail(const std::string& reason, FileFailure& failure) {
    failure.reason = reason;
    // Looked up at the moment of failure: the older file stays if the map still has an entry under
    // this path.
    failure.olderFileStays = writer_.files.count(path_) > 0;
    return false;
  }
  FakeFileWriter& writer_;
  std::string path_, text_;
};

class FakeDevice : public PrinterDevice {
 public:
  FakeDevice(FakeTextOutputs& outputs, std::string path)
      : outputs_(outputs), path_(std::move(path)) {}
  OutputWrite Write(std::string_view bytes, int) override {
    // A reason in `deviceFailures` wins over an entry in `writeResults`. With neither, the bytes
    // are recorded and the default result is returned.
    const auto failure = outputs_.deviceFailures.find(path_);
    if (failure != outputs_.deviceFailures.end())
      return {OutputWrite::Result::Failed, failure->second};
    const auto result = outputs_.writeResults.find(path_);
    if (result != outputs_.writeResults.end()) return result->second;
    outputs_.devices[path_].append(bytes);
    return {};
  }
  std::string Close() override { return {}; }

 private:
  FakeTextOutputs& outputs_;
  std::string path_;
};

class FakeCommand : public PrintCommand {
 public:
  FakeCommand(FakeTextOutputs& outputs, std::string command)
      : outputs_(outputs), command_(std::move(command)) {}
  // A command dropped without Finish counts as killed. `killed` is a set, so a Kill followed by
  // destruction still leaves one entry.
  ~FakeCommand() override {
    if (!finished_) outputs_.killed.insert(command_);
  }
  OutputWrite Write(std::string_view bytes, int) override {
    const auto result = outputs_.writeResults.find(command_);
    if (result != outputs_.writeResults.end()) return result->second;
    outputs_.printed[command_].append(bytes);
    return {};
  }
  void Kill() override { outputs_.killed.insert(command_); }
  CommandEnd Finish(int) override {
    finished_ = true;
    const auto end = outputs_.commandEnds.find(command_);
    return end == outputs_.commandEnds.end() ? CommandEnd{} : end->second;
  }

 private:
  FakeTextOutputs& outputs_;
  std::string command_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<AtomicFile> FakeFileWriter::Begin(const std::string& path, FileFailure& failure) {
  // Counted before the scripted failure is checked, so attempts that fail to begin are included.
  ++saves;
  failure.olderFileStays = files.count(path) > 0;
  if (!failBegin.empty()) {
    failure.reason = failBegin;
    return nullptr;
  }
  return std::make_unique<FakeFile>(*this, path);
}

OlderFileStart FakeOlderFiles::ReadStart(const std::string& path, size_t limit) {
  OlderFileStart start;
  const auto file = files_.files.find(path);
  // A path with no entry returns the state a new OlderFileStart has, even if it is listed in
  // `unreadable`.
  if (file == files_.files.end()) return start;
  if (unreadable.count(path) > 0) {
    start.state = OlderFileStart::State::Unreadable;
    start.reason = "Permission denied";
    return start;
  }
  start.state = OlderFileStart::State::Read;
  start.bytes = file->second.substr(0, limit);
  return start;
}

bool FakeOlderFiles::KeepNumberedBackup(const std::string& path, std::string& backupName,
                                        BackupKind& kind, std::string& reason) {
  if (!failBackup.empty()) {
    reason = failBackup;
    return false;
  }
  // The new number is one above the highest in use, and gaps are not filled: with backups 1 and 3
  // the next is 4. Names for which BackupNumberOf gives 0 or less do not count.
  int highest = 0;
  for (const auto& [name, text] : files_.files) {
    const int n = BackupNumberOf(name, path);
    if (n > highest) highest = n;
  }
  backupName = NumberedBackupName(path, highest + 1);
  files_.files[backupName] = files_.files[path];
  kind = BackupKind::Copy;
  // A file that cannot be read cannot be copied either, so it is moved: the entry under the old
  // name goes and the kind tells UndoBackup to bring it back.
  if (unreadable.count(path) > 0) {
    files_.files.erase(path);
    kind = BackupKind::Moved;
  }
  return true;
}

void FakeOlderFiles::UndoBackup(const std::string& path, const std::string& backupName,
                                BackupKind kind) {
  // Only a move took the original away. After a copy it is still in place, and restoring it would
  // overwrite whatever was saved there since.
  if (kind == BackupKind::Moved) files_.files[path] = files_.files[backupName];
  files_.files.erase(backupName);
}

std::unique_ptr<PrinterDevice> FakeTextOutputs::OpenDevice(const std::string& path, std::string&) {
  return std::make_unique<FakeDevice>(*this, path);
}

std::unique_ptr<PrintCommand> FakeTextOutputs::StartCommand(const std::string& command,
                                                            std::string&) {
  // Indexing creates an empty entry, so a test can tell a command that was started but received
  // nothing from one that never ran.
  printed[command];
  return std::make_unique<FakeCommand>(*this, command);
}

}  // namespace dz::test
