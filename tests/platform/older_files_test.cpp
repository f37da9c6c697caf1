// The older file a dated save replaces, on a real directory: its first bytes,
// and a numbered second name that never replaces a file.
#include "output/older_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/linux/posix_text_outputs.h"
#include "scratch_dir.h"

namespace dz {
namespace {

namespace fs = std::filesystem;

class OlderFilesTest : public test::ScratchDirTest {
 protected:
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string ReadName(const std::string& name) const { return Read(Path(name)); }

  // The writer gets its rename as a function pointer, so these tests run with the same
  // PosixRenameNoReplace that TheRenameNeverReplacesAFile checks by itself.
  FileSystemOlderFiles files{&PosixRenameNoReplace};
  // Starts as Copy so that a later Link can only have been set by KeepNumberedBackup.
  BackupKind kind = BackupKind::Copy;
};

TEST_F(OlderFilesTest, TheBackupIsASecondNameOneAboveTheHighestNumber) {
  Write("2342212T.KEX", "dosimeter 1234");
  // Only ~1~ and ~3~ count here: ~x~ is no number, and the 9 and the 7 belong to other file names.
  // The highest is 3, so the next backup is ~4~; the gap at 2 is not filled.
  for (const char* other : {"2342212T.KEX.~1~", "2342212T.KEX.~3~", "2342212T.KEX.~x~",
                            "2342212T.TXT.~9~", "12342212T.KEX.~7~"}) {
    Write(other, "older backup");
  }
  std::string backup, reason;
  ASSERT_TRUE(files.KeepNumberedBackup(Path("2342212T.KEX"), backup, kind, reason)) << reason;
  EXPECT_EQ(backup, Path("2342212T.KEX.~4~"));
  struct stat a {};
  struct stat b {};
  ASSERT_EQ(stat(Path("2342212T.KEX").c_str(), &a), 0);
  ASSERT_EQ(stat(backup.c_str(), &b), 0);
  // Both names lie in one directory, so equal inode numbers mean one file under two names.
  EXPECT_EQ(a.st_ino, b.st_ino) << "a hard link: nothing copied";
  EXPECT_EQ(kind, BackupKind::Link);
  EXPECT_EQ(ReadName("2342212T.KEX.~3~"), "older backup");

  // A save that renames its new file over the name leaves the backup as it was.
  Write("new.tmp", "dosimeter 2234");
  // The rename points the name at a new inode, while ~4~ still holds the old one with its bytes.
  // Writing into the file in place would change the backup too.
  ASSERT_EQ(std::rename(Path("new.tmp").c_str(), Path("2342212T.KEX").c_str()), 0);
  EXPECT_EQ(ReadName("2342212T.KEX.~4~"), "dosimeter 1234");
  ASSERT_TRUE(files.KeepNumberedBackup(Path("2342212T.KEX"), backup, kind, reason)) << reason;
  EXPECT_EQ(backup, Path("2342212T.KEX.~5~"));
}

TEST_F(OlderFilesTest, NoFileNoBackup) {
  std::string backup, reason;
  EXPECT_FALSE(files.KeepNumberedBackup(Path("2342212T.KEX"), backup, kind, reason));
  EXPECT_FALSE(reason.empty());
  // A refused backup must not leave an empty numbered file behind.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(OlderFilesTest, ReadStartTellsMissingFromUnreadable) {
  Write("A.KEX", "0123456789");
  EXPECT_EQ(files.ReadStart(Path("A.KEX"), 4).bytes, "0123");
  // A limit beyond the end is no error: all 10 bytes come back.
  EXPECT_EQ(files.ReadStart(Path("A.KEX"), 100).bytes, "0123456789");
  EXPECT_EQ(files.ReadStart(Path("A.KEX"), 4).state, OlderFileStart::State::Read);
  EXPECT_EQ(files.ReadStart(Path("none.KEX"), 4).state, OlderFileStart::State::Missing);
  // A directory exists but has no bytes to read, so it must not pass for a missing file.
  fs::create_directory(Path("D.KEX"));
  const OlderFileStart dir = files.ReadStart(Path("D.KEX"), 4);
  EXPECT_EQ(dir.state, OlderFileStart::State::Unreadable);
  EXPECT_FALSE(dir.reason.empty());
}

TEST_F(OlderFilesTest, UndoRemovesASecondNameAndPutsAMovedFileBack) {
  Write("A.KEX", "older");
  std::string backup, reason;
  ASSERT_TRUE(files.KeepNumberedBackup(Path("A.KEX"), backup, kind, reason)) << reason;
  files.UndoBackup(Path("A.KEX"), backup, kind);
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(ReadName("A.KEX"), "older");

  // Sets up the Moved case by hand: the numbered name now holds the only copy, so undoing must
  // rename it back, where for a link removing the second name is enough.
  ASSERT_EQ(std::rename(Path("A.KEX").c_str(), Path("A.KEX.~1~").c_str()), 0);
  files.UndoBackup(Path("A.KEX"), Path("A.KEX.~1~"), BackupKind::Moved);
  EXPECT_EQ(ReadName("A.KEX"), "older");
  EXPECT_FALSE(fs::exists(Path("A.KEX.~1~")));
}

TEST_F(OlderFilesTest, TheRenameNeverReplacesAFile) {
  Write("A", "a");
  Write("B", "b");
  std::string reason;
  // Plain rename() would replace B silently; here the call must fail with a reason and leave B's
  // bytes alone.
  EXPECT_FALSE(PosixRenameNoReplace(Path("A"), Path("B"), reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(ReadName("B"), "b");
  EXPECT_TRUE(PosixRenameNoReplace(Path("A"), Path("C"), reason));
  EXPECT_EQ(ReadName("C"), "a");
}

TEST(BackupNumberOf, ReadsOnlyTheNamesOfThatFile) {
  EXPECT_EQ(BackupNumberOf("A.KEX.~1~", "A.KEX"), 1);
  EXPECT_EQ(BackupNumberOf("A.KEX.~12~", "A.KEX"), 12);
  // 0 means "no backup of this file". The number must be digits without a leading zero, closed by
  // a tilde that ends the name, and the part before it must match from the first character.
  for (const char* other : {"A.KEX", "A.KEX.~~", "A.KEX.~01~", "A.KEX.~1", "A.KEX.~1a~",
                            "BA.KEX.~1~", "A.KEX.~1~.tmp"}) {
    EXPECT_EQ(BackupNumberOf(other, "A.KEX"), 0) << other;
  }
  EXPECT_EQ(NumberedBackupName("dir/A.KEX", 3), "dir/A.KEX.~3~");
}

}  // namespace
}  // namespace dz
