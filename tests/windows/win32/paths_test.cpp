// Windows' own reasons why a path is no file, where a path lies, and the
// file arguments with * and ? that the exporter expands itself: tables run
// under Wine, in a folder of the test's own with Croatian letters and a path
// longer than 260 characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_wildcards.h"

namespace dz {
namespace {

namespace fs = std::filesystem;

TEST(WindowsPaths, EachKindOfNoFileHasItsOwnReason) {
  struct Case {
    const char* path;
    const char* problem;  // the start of it; empty: none
  } const cases[] = {
      {"today.csv", ""},
      {"sub\\new.sqlite", ""},
      {"..\\arh\\x.sqlite", ""},
      {"C:\\users\\Public\\Documents\\dozimetar\\đurđa.sqlite", ""},
      {"C:/users/Public/x.csv", ""},
      {"PRN.csv", "PRN is a printer port of Windows, not a file name"},
      {"C:\\izvoz\\aux.KEX", "AUX is a serial port of Windows, not a file name"},
      {"COM3.csv", "COM3 is a serial port of Windows, not a file name"},
      {"con.tar.gz", "CON is the console of Windows, not a file name"},
      {"nul.sqlite", "NUL is the null device of Windows, not a file name"},
      {"Q:\\reg.sqlite", "drive Q: does not exist"},
      {"q:reg.sqlite", "drive Q: does not exist"},
      {"\\\\server\\share\\reg.sqlite", "the network path \\\\server\\share cannot be reached: "},
      {"//server/share/out.csv", "the network path \\\\server\\share cannot be reached: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string problem = WindowsPathProblem(c.path);
    // The empty case is checked apart, since every string begins with an empty one and the prefix
    // test below would pass for any message.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      // A search from the end limited to position 0 matches only at the start. The network
      // messages go on with further text after the colon, which the table leaves open.
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
  }
}

TEST(WindowsPaths, NetworkPathsAreNamedAndLocalOnesAreNot) {
  EXPECT_EQ(NetworkLocation("\\\\server\\share\\reg.sqlite"), "a network path (\\\\server\\share)");
  EXPECT_EQ(NetworkLocation("//server/share/d/reg.sqlite"), "a network path (\\\\server\\share)");
  EXPECT_EQ(NetworkLocation("\\\\?\\UNC\\server\\share\\reg.sqlite"),
            "a network path (\\\\server\\share)");
  EXPECT_EQ(NetworkLocation("C:\\users\\Public\\reg.sqlite"), "");
  EXPECT_EQ(NetworkLocation("reg.sqlite"), "");
}

// Removes a folder and all in it through the long form of its path, which
// std::filesystem does not take.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(SystemPath(path + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Following these two entries would send the recursion into the same folder again or up into
      // its parent.
      if (name == L"." || name == L"..") continue;
      const std::string inner = path + "\\" + Narrow(name);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(inner);
      } else {
        DeleteFileW(SystemPath(inner).c_str());
      }
    } while (FindNextFileW(find, &entry));
    // The search is closed before the folder is removed, because an open search handle can keep
    // the folder from going away.
    FindClose(find);
  }
  // RemoveDirectoryW takes only an empty folder, which is why the contents go first.
  RemoveDirectoryW(SystemPath(path).c_str());
}

class Wildcards : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder's name, so tests running at the same time
    // do not share files.
    dir_ = fs::temp_directory_path() /
           ("dozimetar-wildcards-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { RemoveTree(Dir()); }
  void Make(const std::string& name) {
    // The name is widened first, so its UTF-8 letters do not depend on how fs::path reads narrow
    // strings. The temporary stream closes the file at the end of the statement.
    std::ofstream(fs::path(Widen(Narrow(dir_.wstring()) + "\\" + name))) << "x";
  }
  std::string Dir() const { return Narrow(dir_.wstring()); }
  fs::path dir_;
};

TEST_F(Wildcards, ExpandedInTheFolderAsTypedAndSortedAsOnLinux) {
  // The names are near misses as well as matches: *.KEX must pass over the longer endings and the
  // name that starts with a dot, though Windows' own search can match X.KEXBAK through its short
  // name. The folder sub.KEX does count as a match.
  for (const char* name :
       {"B.KEX", "a.kex",
        "\xC4\x8C"
        "12.KEX",
        "2342212T.KEX.~1~", ".skriven.KEX", "X.KEXBAK", "IZLAZ.TXT", "2342212T.KEX"})
    Make(name);
  fs::create_directory(dir_ / "sub.KEX");
  const std::string d = Dir() + "\\";
  struct Case {
    std::string pattern;
    std::vector<std::string> files;
  } const cases[] = {
      {d + "*.KEX",
       {d + "2342212T.KEX", d + "B.KEX", d + "a.kex", d + "sub.KEX",
        d + "\xC4\x8C"
            "12.KEX"}},
      {d + "*.KEX.~*~", {d + "2342212T.KEX.~1~"}},
      {d + "?.KEX", {d + "B.KEX", d + "a.kex"}},
      {d + "\xC4\x8D*",
       {d + "\xC4\x8C"
            "12.KEX"}},  // č finds Č
      {d + ".*.KEX", {d + ".skriven.KEX"}},
      {d + "*.HEX", {}},
      {Dir() + "/2342212T.*", {Dir() + "/2342212T.KEX", Dir() + "/2342212T.KEX.~1~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_TRUE(HasWildcard(c.pattern));
    // The order is by bytes: digits, capitals, small letters, then Č, whose first byte is 0xC4.
    // The folder part comes back as typed, forward slash included.
    EXPECT_EQ(ExpandWildcards(c.pattern), c.files);
  }
  EXPECT_FALSE(HasWildcard(d + "2342212T.KEX"));
  EXPECT_FALSE(HasWildcard("C:\\a*b\\2342212T.KEX"));  // only the last part is a pattern
}

TEST_F(Wildcards, AFolderLongerThanTheClassicLimit) {
  std::string deep = Dir();
  // The length is in bytes, and š and đ take two each, so a part is 21 bytes but 19 characters. At
  // most 15 parts are added, so with a plain ASCII temporary folder at least 270 characters
  // remain, still over 260.
  while (deep.size() < 300)
    deep +=
        "\\mapa-\xC5\xA1"
        "\xC4\x91"
        "-0123456789";
  // SetUp has already made this folder, so the call may fail with ERROR_ALREADY_EXISTS, which is
  // accepted.
  ASSERT_TRUE(CreateDirectoryW(SystemPath(Dir()).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  std::string made = Dir();
  // CreateDirectoryW makes one level at a time, so the path is cut at each backslash after the
  // test's folder and made from the top down. The end of the string closes the last part and is
  // tested first, before deep[at] is read.
  for (size_t at = Dir().size() + 1; at <= deep.size(); ++at) {
    if (at == deep.size() || deep[at] == '\\') {
      made = deep.substr(0, at);
      ASSERT_TRUE(CreateDirectoryW(SystemPath(made).c_str(), nullptr)) << made;
    }
  }
  // Opened through the long form of the path, since Make passes a plain path that may be refused
  // at this length.
  const HANDLE f = CreateFileW(SystemPath(deep + "\\2342212T.KEX").c_str(), GENERIC_WRITE, 0,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  // The result keeps the path as typed, not the long form used to reach the file.
  EXPECT_EQ(ExpandWildcards(deep + "\\*.KEX"), std::vector<std::string>{deep + "\\2342212T.KEX"});
}

}  // namespace
}  // namespace dz
