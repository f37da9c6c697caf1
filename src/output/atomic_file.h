// Saving a file so that, after any failure or a power cut, its name holds
// either the complete new contents or the older file exactly as it was.  The
// operating system's side (a temporary file beside the target, syncs, the
// rename) lives behind AtomicFileWriter; this header is all the core sees.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dz {

// Why a save failed, and what it left of the target.
struct FileFailure {
  std::string reason;           // the system's words: "No space left on device"
  bool olderFileStays = false;  // a file of that name stood there and is as it was
};

// One save in progress.  Destroying it before Commit succeeded removes the
// temporary file and leaves the target as it was.
class AtomicFile {
 public:
  virtual ~AtomicFile() = default;
  // Appends bytes to the new contents.  On failure the save is over: the
  // temporary file is gone, the target untouched, `failure` says why.
  virtual bool Write(std::string_view bytes, FileFailure& failure) = 0;
  // Puts the new contents in place: forced to the disk, with the mode (and
  // owner) of the file it replaces, renamed over the target, the rename itself
  // made durable.  On failure nothing of the save is left and the older file
  // stands as it was (`failure.olderFileStays` says whether there was one).
  virtual bool Commit(FileFailure& failure) = 0;
  // Commit with `lastStep` run just before the new contents take the name
  // (the backup of the file they replace); false from it ends the save as a
  // failure (`failure` left as it was) with nothing of it left.  Where the
  // system has signals that end the program, the contents are on the disk
  // before the step runs, and those signals are held back from the step to
  // the rename: a signal ends the program either before the step (the older
  // file stands alone under its name) or after the rename.
  virtual bool CommitAfter(const std::function<bool()>& lastStep, FileFailure& failure) {
    return lastStep() && Commit(failure);
  }
};

class AtomicFileWriter {
 public:
  virtual ~AtomicFileWriter() = default;
  // Starts a save of `path`.  Null with `failure` set when the temporary file
  // cannot be made (or `path` is a directory); nothing on disk has changed.
  // `failure.olderFileStays` is set either way when a file of that name exists.
  virtual std::unique_ptr<AtomicFile> Begin(const std::string& path, FileFailure& failure) = 0;
};

// Saves `bytes` whole as `path`: Begin, one Write, Commit.  Leaves what
// Commit leaves on failure.
bool SaveFile(AtomicFileWriter& writer, const std::string& path, std::string_view bytes,
              FileFailure& failure);

}  // namespace dz
