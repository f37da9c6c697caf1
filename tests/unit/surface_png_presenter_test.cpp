// Pictures as PNG files: a round trip through the file keeps every pixel, and
// the PNG presenter announces the file, saves it through the file writer (a
// failure reported as for every other file) and waits for a terminal key.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/fakes.h"
#include "support/png_reader.h"
#include "surface/png_encoder.h"
#include "surface/png_presenter.h"

namespace dz::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory of its own and removes it afterwards, so files of one test
// cannot be seen by another.
struct PngFiles : ::testing::Test {
  PngFiles() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "dz-png-XXXXXX").string();
    // The returned pointer points into pattern, so dir has to take its copy before the constructor
    // ends.
    dir = ::mkdtemp(pattern.data());
  }
  ~PngFiles() override { fs::remove_all(dir); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }
  // Writes `picture` as `name` in the test's directory; the path.
  std::string WriteFile(const Framebuffer& picture, const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string reason;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(EncodePng(picture, bytes, &reason)) << reason;
    const std::string path = (dir / name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Every colour, on an odd width so that the last byte of a row is half used.
  static Framebuffer AllColours() {
    Framebuffer f;
    f.Reset(37, 5);
    for (int y = 0; y < 5; ++y) {
      // Row 0 alone runs through all 16 colours, and each row starts 3 further on: pixel (0, 1) is
      // 3 and (0, 2) is 6. Swapped or shifted rows therefore show up in the comparison.
      for (int x = 0; x < 37; ++x) f.Set(x, y, static_cast<uint8_t>((x + 3 * y) % 16));
    }
    return f;
  }
  fs::path dir;
};

TEST_F(PngFiles, RoundTripKeepsEveryPixelAsASixteenColourPalettePicture) {
  const Framebuffer f = AllColours();
  const std::string path = WriteFile(f, "A.PNG");
  Framebuffer back;
  std::string reason;
  ASSERT_TRUE(ReadPng(path, back, &reason)) << reason;
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.pixels, f.pixels);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stops the test before the two fixed offsets below are read from a file too short to hold them.
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 4);  // bit depth
  EXPECT_EQ(bytes[25], 3);  // palette colour type
}

TEST_F(PngFiles, ReadRefusesWhatIsNoPicture) {
  const std::string path = (dir / "C.PNG").string();
  std::ofstream(path) << "not a picture";
  Framebuffer back;
  std::string reason;
  EXPECT_FALSE(ReadPng(path, back, &reason));
  EXPECT_FALSE(reason.empty());
  // A refused file must leave the frame without pixels, not half filled.
  EXPECT_TRUE(back.pixels.empty());
}

TEST_F(PngFiles, PresenterAnnouncesSavesAndWaitsForATerminalKey) {
  FakeConsole console;
  FakeKeyboard keys;
  FakeFileWriter files;
  // The key is queued beforehand, so the wait inside ShowAndWaitKey finds it at once.
  keys.Type("Q");
  PngPresenter presenter(console, files, "pictures");
  EXPECT_EQ(presenter.ShowAndWaitKey(AllColours(), "2340708E.PNG", keys), 'Q');
  EXPECT_EQ(console.text, "\r\n  SAVING: 2340708E.PNG\r\nPress any key\r\n");
  // With a start position of 0, rfind matches at the very beginning or not at all, so this is a
  // prefix test.
  EXPECT_EQ(console.log.rfind("{7}", 0), 0u);
  std::vector<uint8_t> expected;
  // Passing nullptr shows that the reason is optional.
  ASSERT_TRUE(EncodePng(AllColours(), expected, nullptr));
  // The directory given to the presenter is part of the saved path, while the announcement above
  // shows the bare name.
  EXPECT_EQ(files.files["pictures/2340708E.PNG"], std::string(expected.begin(), expected.end()));
}

TEST_F(PngFiles, PresenterReportsAFailedSaveAsEveryFileAndStillWaits) {
  struct Case {
    // Picks the field of the fake writer that makes one step fail, so one loop covers opening,
    // writing and committing.
    std::string FakeFileWriter::*step;
    // Whether a file of that name exists beforehand; if so, the message must add that it stays
    // unchanged.
    bool older;
    std::string error;
  } const cases[] = {
      {&FakeFileWriter::failBegin, false,
       "  Greska: datoteka X.PNG se ne moze otvoriti: No such file or directory\r\n"
       "  Datoteka X.PNG nije zapisana.\r\n"},
      {&FakeFileWriter::failWrite, true,
       "  Greska: pisanje datoteke X.PNG nije uspjelo: No space left on device\r\n"
       "  Datoteka X.PNG nije zapisana. Prijasnja datoteka tog imena ostaje nepromijenjena.\r\n"},
      {&FakeFileWriter::failCommit, true,
       "  Greska: zatvaranje datoteke X.PNG nije uspjelo: Input/output error\r\n"
       "  Datoteka X.PNG nije zapisana. Prijasnja datoteka tog imena ostaje nepromijenjena.\r\n"},
  };
  const char* reasons[] = {"No such file or directory", "No space left on device",
                           "Input/output error"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    FakeConsole console;
    FakeKeyboard keys;
    FakeFileWriter files;
    if (c.older) files.files["X.PNG"] = "older";
    // The text stored here is the system's reason, and it must come back at the end of the first
    // error line.
    files.*c.step = reasons[i];
    // An extended key is 0 followed by its scan code. The presenter takes just the 0, which leaves
    // one code in the queue.
    keys.TypeExtended(0x48);
    PngPresenter presenter(console, files);
    EXPECT_EQ(presenter.ShowAndWaitKey(AllColours(), "X.PNG", keys), 0);
    EXPECT_EQ(keys.keys.size(), 1u);  // the scan code waits
    EXPECT_EQ(console.text, "\r\n  SAVING: X.PNG\r\n" + c.error + "Press any key\r\n");
    EXPECT_NE(console.log.find("{140}  Greska"), std::string::npos);
    EXPECT_TRUE(console.log.ends_with("{7}Press any key\r\n")) << console.log;
    if (c.older) {
      // If the older file had been removed, the lookup would create an empty entry and the
      // comparison would fail.
      EXPECT_EQ(files.files["X.PNG"], "older");
    }
  }
}

}  // namespace
}  // namespace dz::test
