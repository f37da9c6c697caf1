#include "platform/linux/posix_atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>

#include "platform/linux/terminating_signals_held.h"
#include "platform/linux/write_signal_guard.h"

namespace dz {
namespace {

constexpr int kNameAttempts = 100;

std::string Reason(int err) {
  return std::strerror(err);
}

// Six letters or digits nobody can guess, so that no one can plant a file or
// link at the name beforehand and two programs saving one file never meet.
std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long mix = static_cast<unsigned long>(ts.tv_nsec) ^
                        (static_cast<unsigned long>(getpid()) << 20) ^
                        static_cast<unsigned long>(ts.tv_sec);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005UL + 1442695040888963407UL;
      b = static_cast<unsigned char>(mix >> 33);
    }
  }
  std::string tag;
  for (unsigned char b : bytes) tag += kChars[b % (sizeof kChars - 1)];
  return tag;
}

// What stood at the target when the save began.
struct Target {
  std::string path, dir, base;  // dir: "" for the working directory, else ends in '/'
  bool exists = false;
  bool regular = false;  // a regular file: its mode and owner go to the new one
  struct stat st {};
};

class PosixAtomicFile : public AtomicFile {
 public:
  PosixAtomicFile(FileSystemCalls& calls, TempFileRegistry* registry, Target target, int dirFd)
      : calls_(calls), registry_(registry), target_(std::move(target)), dirFd_(dirFd) {}

  ~PosixAtomicFile() override {
    Discard();
    if (dirFd_ >= 0) calls_.Close(dirFd_);
  }

  // Creates the temporary file; false with errno set.
  bool Create() {
    const mode_t mode = target_.regular ? 0600 : 0666;  // a new file: 0666 less the umask
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = target_.dir + "." + target_.base + "." + RandomTag() + ".tmp";
      TerminatingSignalsHeld held;
      // O_EXCL creates a new file or fails; it never follows a link at the name.
      fd_ = calls_.Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        tempPath_ = name;
        tempSlot_ = registry_ ? registry_->Add(name) : -1;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool Write(std::string_view bytes, FileFailure& failure) override {
    if (fd_ < 0) return Fail(EBADF, failure);
    WriteSignalGuard guard;
    while (!bytes.empty()) {
      const ssize_t n = calls_.Write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail(n < 0 ? errno : ENOSPC, failure);  // 0: nothing more fits
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool Commit(FileFailure& failure) override {
    return CommitAfter([] { return true; }, failure);
  }

  bool CommitAfter(const std::function<bool()>& lastStep, FileFailure& failure) override {
    if (fd_ < 0) return Fail(EBADF, failure);
    // EINVAL: a file system that has nothing to sync.
    if (calls_.Fsync(fd_) != 0 && errno != EINVAL) return Fail(errno, failure);
    if (target_.regular && !TakeOverMode()) return Fail(errno, failure);
    // A signal from here to the rename would leave the step's work (a backup
    // of the older file) beside the older file: it waits for the rename.
    {
      TerminatingSignalsHeld held;
      if (!lastStep()) {
        Discard();
        return false;
      }
      if (!RenameIntoPlace(failure)) return false;
    }
    return SyncDirectory(failure);
  }

 private:
  bool RenameIntoPlace(FileFailure& failure) {
    const int fd = fd_;
    fd_ = -1;
    if (calls_.Close(fd) != 0) return Fail(errno, failure);
    // A second name for the older file, so that it can be put back if the
    // directory cannot be synced after the rename.  Where the file system
    // has no hard links, the save goes on without that way back.
    if (target_.exists) MakeBackupLink();
    if (calls_.Rename(tempPath_.c_str(), target_.path.c_str()) != 0) return Fail(errno, failure);
    Forget(tempPath_, tempSlot_);
    return true;
  }

  // The rename made durable.
  bool SyncDirectory(FileFailure& failure) {
    if (calls_.Fsync(dirFd_) != 0 && errno != EINVAL) {
      const int err = errno;
      // The new file must not stand where the save is reported as failed:
      // the older file goes back to its name, or, where there was none, the
      // new one is taken away again.
      bool restored = false;
      if (!backupPath_.empty()) {
        restored = calls_.Rename(backupPath_.c_str(), target_.path.c_str()) == 0;
        if (restored) Forget(backupPath_, backupSlot_);
      } else if (!target_.exists) {
        calls_.Unlink(target_.path.c_str());
      }
      if (!restored) target_.exists = false;  // no older file stays: say nothing of one
      return Fail(err, failure);
    }
    if (!backupPath_.empty()) {
      calls_.Unlink(backupPath_.c_str());
      Forget(backupPath_, backupSlot_);
    }
    return true;
  }

  // The older file's owner and group where this process may set them, and
  // its permissions: replacing a file never widens who may read it.
  bool TakeOverMode() {
    const struct stat& st = target_.st;
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      if (calls_.Fchown(fd_, st.st_uid, st.st_gid) != 0) calls_.Fchown(fd_, -1, st.st_gid);
    }
    return calls_.Fchmod(fd_, st.st_mode & 01777) == 0;
  }

  void MakeBackupLink() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = target_.dir + "." + target_.base + "." + RandomTag() + ".old";
      TerminatingSignalsHeld held;
      if (calls_.Link(target_.path.c_str(), name.c_str()) == 0) {
        backupPath_ = name;
        backupSlot_ = registry_ ? registry_->Add(name) : -1;
        return;
      }
      if (errno != EEXIST) return;
    }
  }

  void Forget(std::string& path, int& slot) {
    if (registry_) registry_->Remove(slot);
    slot = -1;
    path.clear();
  }

  // Removes what the save made so far; the target is as it was.
  void Discard() {
    if (fd_ >= 0) calls_.Close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) calls_.Unlink(tempPath_.c_str());
    Forget(tempPath_, tempSlot_);
    if (!backupPath_.empty()) calls_.Unlink(backupPath_.c_str());
    Forget(backupPath_, backupSlot_);
  }

  bool Fail(int err, FileFailure& failure) {
    Discard();
    failure.reason = Reason(err);
    failure.olderFileStays = target_.exists;
    return false;
  }

  FileSystemCalls& calls_;
  TempFileRegistry* registry_;
  Target target_;
  int dirFd_;
  int fd_ = -1;
  std::string tempPath_, backupPath_;
  int tempSlot_ = -1, backupSlot_ = -1;
};

}  // namespace

PosixAtomicFileWriter::PosixAtomicFileWriter(TempFileRegistry* registry, FileSystemCalls* calls)
    : registry_(registry), calls_(calls ? *calls : defaultCalls_) {}

std::unique_ptr<AtomicFile> PosixAtomicFileWriter::Begin(const std::string& path,
                                                         FileFailure& failure) {
  Target target;
  target.path = path;
  const size_t slash = path.rfind('/');
  target.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  target.base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (calls_.Lstat(path.c_str(), &target.st) == 0) {
    target.exists = true;
    target.regular = S_ISREG(target.st.st_mode);
  }
  failure.olderFileStays = target.exists;
  auto fail = [&](int err) {
    failure.reason = Reason(err);
    return nullptr;
  };
  if (target.base.empty() || (target.exists && S_ISDIR(target.st.st_mode))) {
    failure.olderFileStays = false;  // a directory is no older file
    return fail(EISDIR);
  }

  const std::string dir = target.dir.empty() ? "." : target.dir;
  const int dirFd = calls_.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd < 0) return fail(errno);
  auto file = std::make_unique<PosixAtomicFile>(calls_, registry_, std::move(target), dirFd);
  if (!file->Create()) return fail(errno);
  return file;
}

}  // namespace dz
