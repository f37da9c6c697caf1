// The POSIX atomic file writer on a real directory: what a save leaves behind
// when it succeeds, when any one of its system calls fails, when a link was
// planted at a name it may use, and when a signal ends the program mid-save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/linux/posix_atomic_file.h"
#include "scratch_dir.h"

namespace dz {
namespace {

namespace fs = std::filesystem;

// The real calls, with a hook before each: a hook that returns an errno makes
// the call fail with it instead.  Also records the calls in order.
class HookedCalls : public FileSystemCalls {
 public:
  enum Step { kOpenTemp, kWrite, kFsyncFile, kFchmod, kClose, kLink, kRename, kFsyncDir };
  std::function<int(Step, const char* path)> hook = [](Step, const char*) { return 0; };
  std::vector<std::string> log;

  int Open(const char* path, int flags, mode_t mode) override {
    const bool dir = flags & O_DIRECTORY;
    if (!dir && Hooked(kOpenTemp, path)) return -1;
    const int fd = FileSystemCalls::Open(path, flags, mode);
    if (dir) dirFd_ = fd;
    log.push_back(dir ? "open dir" : "open temp");
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (Hooked(kWrite, nullptr)) return -1;
    log.push_back("write");
    return FileSystemCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override {
    const bool dir = fd == dirFd_;
    if (Hooked(dir ? kFsyncDir : kFsyncFile, nullptr)) return -1;
    log.push_back(dir ? "fsync dir" : "fsync file");
    return FileSystemCalls::Fsync(fd);
  }
  int Fchmod(int fd, mode_t mode) override {
    if (Hooked(kFchmod, nullptr)) return -1;
    return FileSystemCalls::Fchmod(fd, mode);
  }
  int Close(int fd) override {
    if (fd != dirFd_ && Hooked(kClose, nullptr)) {
      FileSystemCalls::Close(fd);
      return -1;
    }
    return FileSystemCalls::Close(fd);
  }
  int Link(const char* from, const char* to) override {
    if (Hooked(kLink, to)) return -1;
    return FileSystemCalls::Link(from, to);
  }
  int Rename(const char* from, const char* to) override {
    if (Hooked(kRename, from)) return -1;
    log.push_back("rename");
    return FileSystemCalls::Rename(from, to);
  }

 private:
  bool Hooked(Step step, const char* path) {
    const int err = hook(step, path);
    if (err == 0) return false;
    errno = err;
    return true;
  }
  int dirFd_ = -1;
};

class AtomicFileTest : public test::ScratchDirTest {
 protected:
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  bool Save(const std::string& path, const std::string& text) {
    failure = {};
    return SaveFile(writer, path, text, failure);
  }

  HookedCalls calls;
  PosixAtomicFileWriter writer{nullptr, &calls};
  FileFailure failure;
};

TEST_F(AtomicFileTest, NewFileIsWrittenAndTheRenameMadeDurable) {
  ASSERT_TRUE(Save(Path("A.KEX"), "records\r\n")) << failure.reason;
  EXPECT_EQ(Read(Path("A.KEX")), "records\r\n");
  EXPECT_EQ(Entries(), std::set<std::string>{"A.KEX"});
  // The data reaches the disk before the rename, and the directory after it.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"open dir", "open temp", "write", "fsync file",
                                                 "rename", "fsync dir"}));
}

TEST_F(AtomicFileTest, ReplacingKeepsTheModeAndNewFilesFollowTheUmask) {
  for (mode_t mode : {0600, 0640, 0604, 0666}) {
    const std::string path = Path("IZLAZ.TXT");
    std::ofstream(path) << "older";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(Save(path, "newer")) << failure.reason;
    EXPECT_EQ(Read(path), "newer");
    EXPECT_EQ(Mode(path), mode) << std::oct << mode;
  }
  for (mode_t mask : {022, 027, 077}) {
    const mode_t old = umask(mask);
    const std::string path = Path("NEW" + std::to_string(mask) + ".PNG");
    EXPECT_TRUE(Save(path, "picture")) << failure.reason;
    umask(old);
    EXPECT_EQ(Mode(path), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(AtomicFileTest, AFailureAtAnyStepLeavesTheOlderFileAndNoTemporaryFile) {
  struct Case {
    HookedCalls::Step step;
    int err;
    const char* reason;
  } const cases[] = {
      {HookedCalls::kOpenTemp, EACCES, "Permission denied"},
      {HookedCalls::kWrite, ENOSPC, "No space left on device"},
      {HookedCalls::kFsyncFile, EIO, "Input/output error"},
      {HookedCalls::kFchmod, EPERM, "Operation not permitted"},
      {HookedCalls::kClose, EIO, "Input/output error"},
      {HookedCalls::kRename, EXDEV, "Invalid cross-device link"},
      {HookedCalls::kFsyncDir, EIO, "Input/output error"},
  };
  for (const Case& c : cases) {
    for (const bool older : {true, false}) {
      if (c.step == HookedCalls::kFchmod && !older) continue;  // a new file keeps its mode
      SCOPED_TRACE(testing::Message() << "step " << c.step << (older ? " replacing" : " new"));
      const std::string path = Path("2342212T.KEX");
      fs::remove(path);
      if (older) {
        std::ofstream(path) << "the only copy of yesterday's records";
        chmod(path.c_str(), 0640);
      }
      calls.hook = [&](HookedCalls::Step step, const char*) { return step == c.step ? c.err : 0; };
      EXPECT_FALSE(Save(path, "today's records"));
      EXPECT_EQ(failure.reason, c.reason);
      EXPECT_EQ(failure.olderFileStays, older);
      if (older) {
        EXPECT_EQ(Read(path), "the only copy of yesterday's records");
        EXPECT_EQ(Mode(path), 0640u);
        EXPECT_EQ(Entries(), std::set<std::string>{"2342212T.KEX"});
      } else {
        EXPECT_EQ(Entries(), std::set<std::string>{});
      }
    }
  }
}

TEST_F(AtomicFileTest, WithoutHardLinksAFailedDirectorySyncSaysTheOlderFileIsGone) {
  // On a file system without hard links the older file cannot be put back
  // after the rename; the failure must not claim that it stays.
  const std::string path = Path("A.TXT");
  std::ofstream(path) << "older";
  calls.hook = [](HookedCalls::Step step, const char*) {
    return step == HookedCalls::kLink ? EPERM : step == HookedCalls::kFsyncDir ? EIO : 0;
  };
  EXPECT_FALSE(Save(path, "newer"));
  EXPECT_EQ(failure.reason, "Input/output error");
  EXPECT_FALSE(failure.olderFileStays);
  EXPECT_EQ(Entries(), std::set<std::string>{"A.TXT"});
  // Without a failure the missing link costs nothing.
  calls.hook = [](HookedCalls::Step step, const char*) {
    return step == HookedCalls::kLink ? EPERM : 0;
  };
  EXPECT_TRUE(Save(path, "newest")) << failure.reason;
  EXPECT_EQ(Read(path), "newest");
}

TEST_F(AtomicFileTest, PlantedLinksAreLeftAlone) {
  const std::string victim = Path("victim");
  std::ofstream(victim) << "not yours";
  const std::string path = Path("st.json");
  std::ofstream(path) << "older";
  // Someone who guessed the next temporary name, and the name of the older
  // file's second link, plants a link there just before the writer uses it.
  std::set<std::string> planted;
  int atOpen = 0, atLink = 0;
  calls.hook = [&](HookedCalls::Step step, const char* name) {
    int* count = step == HookedCalls::kOpenTemp ? &atOpen
                 : step == HookedCalls::kLink   ? &atLink
                                                : nullptr;
    if (count && *count < 2) {
      // One link to a file, one that points nowhere.
      EXPECT_EQ(symlink(*count ? "victim" : "nowhere", name), 0);
      planted.insert(name);
      ++*count;
    }
    return 0;
  };
  ASSERT_TRUE(Save(path, "newer")) << failure.reason;
  EXPECT_EQ(Read(path), "newer");
  EXPECT_EQ(Read(victim), "not yours");
  EXPECT_EQ(planted.size(), 4u);
  for (const std::string& name : planted) {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(name))) << name;
  }
  // A link at the target's own name is replaced, not written through.
  calls.hook = [](HookedCalls::Step, const char*) { return 0; };
  ASSERT_EQ(symlink("victim", Path("link.TXT").c_str()), 0);
  ASSERT_TRUE(Save(Path("link.TXT"), "report")) << failure.reason;
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path("link.TXT"))));
  EXPECT_EQ(Read(Path("link.TXT")), "report");
  EXPECT_EQ(Read(victim), "not yours");
}

TEST_F(AtomicFileTest, ADirectoryOrAMissingDirectoryIsRefusedBeforeAnythingIsMade) {
  ASSERT_EQ(mkdir(Path("adir").c_str(), 0755), 0);
  EXPECT_FALSE(Save(Path("adir"), "x"));
  EXPECT_EQ(failure.reason, "Is a directory");
  EXPECT_FALSE(failure.olderFileStays);
  EXPECT_FALSE(Save(Path("none/X.TXT"), "x"));
  EXPECT_EQ(failure.reason, "No such file or directory");
  EXPECT_FALSE(failure.olderFileStays);
  EXPECT_EQ(Entries(), std::set<std::string>{"adir"});
}

// The registry and the handler of the child below, as a program's main has them.
TempFileRegistry* g_registry = nullptr;

void EndOnSignal(int sig) {
  if (g_registry) g_registry->UnlinkAll();
  signal(sig, SIG_DFL);
  raise(sig);
}

TEST_F(AtomicFileTest, ASignalDuringASlowSaveLeavesNoTemporaryFile) {
  for (const HookedCalls::Step heldUp : {HookedCalls::kWrite, HookedCalls::kFsyncFile}) {
    SCOPED_TRACE(testing::Message() << "held up at step " << heldUp);
    const std::string path = Path("2342212T.KEX");
    std::ofstream(path) << "older";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TempFileRegistry registry;
      g_registry = &registry;
      signal(SIGTERM, EndOnSignal);
      HookedCalls slow;
      slow.hook = [&](HookedCalls::Step step, const char*) {
        if (step == heldUp) {
          (void)!write(ready[1], "x", 1);
          for (;;) pause();  // a disk that does not answer
        }
        return 0;
      };
      PosixAtomicFileWriter childWriter(&registry, &slow);
      FileFailure f;
      SaveFile(childWriter, path, std::string(100000, 'r'), f);
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(Entries().size(), 2u);  // the temporary file is there now
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(Entries(), std::set<std::string>{"2342212T.KEX"});
    EXPECT_EQ(Read(path), "older");
  }
}

TEST(TempFileRegistryTest, SlotsAreReusedAndAFullRegistryRefusesQuietly) {
  TempFileRegistry registry;
  std::vector<int> slots;
  for (int i = 0; i < TempFileRegistry::kSlots; ++i) slots.push_back(registry.Add("/tmp/x"));
  EXPECT_EQ(registry.Add("/tmp/x"), -1);
  EXPECT_EQ(registry.Add(std::string(TempFileRegistry::kPathRoom, 'a')), -1);
  registry.Remove(slots[3]);
  EXPECT_EQ(registry.Add("/tmp/y"), slots[3]);
}

}  // namespace
}  // namespace dz
