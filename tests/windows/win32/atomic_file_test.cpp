// Saving files on Windows: the new contents replace the old only when all of
// them are on the disk; every failure leaves the older file and no
// temporary file behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/win32_atomic_file.h"

namespace dz {
namespace {

namespace fs = std::filesystem;

class Win32AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs side by side out of each other's directory.
    dir_ = fs::temp_directory_path() /
           ("dozimetar-atomic-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a directory left by an earlier run is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Opened in binary mode, since text mode on Windows would turn \r\n into \n and hide a changed
  // line end.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Directory order is unspecified, so the tests compare the list itself only where one entry is
  // expected.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  Win32AtomicFileWriter writer_;
};

TEST_F(Win32AtomicFileTest, SavesANewFileByteForByte) {
  // The NUL is appended separately because it would end a plain literal; it and 0xFF show that the
  // contents are handled as bytes, not text.
  const std::string bytes = std::string("line 1\r\nline 2\r\n") + std::string(1, '\0') + "\xFF";
  FileFailure failure;
  ASSERT_TRUE(SaveFile(writer_, Path("IZLAZ.TXT"), bytes, failure)) << failure.reason;
  EXPECT_EQ(Read(Path("IZLAZ.TXT")), bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"IZLAZ.TXT"});
  // A call that fails returns a value with all bits set, so a missing file fails this check as
  // well as a hidden one.
  EXPECT_FALSE(GetFileAttributesW(fs::path(Path("IZLAZ.TXT")).wstring().c_str()) &
               FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Win32AtomicFileTest, ReplacesAnOlderFile) {
  std::ofstream(Path("A.KEX"), std::ios::binary) << "older";
  FileFailure failure;
  ASSERT_TRUE(SaveFile(writer_, Path("A.KEX"), "newer", failure)) << failure.reason;
  EXPECT_EQ(Read(Path("A.KEX")), "newer");
  EXPECT_EQ(Names(), std::vector<std::string>{"A.KEX"});
}

TEST_F(Win32AtomicFileTest, ASaveGivenUpLeavesTheOlderFileAndNoTemporaryFile) {
  std::ofstream(Path("A.KEX"), std::ios::binary) << "older";
  FileFailure failure;
  {
    // Nothing commits this file, so leaving the block destroys it, and that must remove the
    // temporary file and keep the target.
    auto file = writer_.Begin(Path("A.KEX"), failure);
    ASSERT_TRUE(file) << failure.reason;
    EXPECT_TRUE(failure.olderFileStays);
    ASSERT_TRUE(file->Write("half of it", failure));
    EXPECT_EQ(Names().size(), 2u) << "the temporary file stands beside the target";
  }
  EXPECT_EQ(Read(Path("A.KEX")), "older");
  EXPECT_EQ(Names(), std::vector<std::string>{"A.KEX"});
}

TEST_F(Win32AtomicFileTest, FailuresSayWhyAndChangeNothing) {
  FileFailure failure;
  EXPECT_FALSE(writer_.Begin(Path("missing/A.KEX"), failure));
  EXPECT_FALSE(failure.reason.empty());
  // There was no older file at this path, so there is none to report as staying.
  EXPECT_FALSE(failure.olderFileStays);

  fs::create_directories(dir_ / "folder");
  // Reset so that the reason checked below cannot be left over from the first failure.
  failure = {};
  // A directory in the target's place must be refused at Begin, before anything is written.
  EXPECT_FALSE(writer_.Begin(Path("folder"), failure));
  EXPECT_FALSE(failure.reason.empty());
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  // The folder is the sole entry, so neither failed attempt left a temporary file.
  EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace dz
