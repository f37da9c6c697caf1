// Pictures as PNG files: a round trip through the file keeps every pixel,
// a failed write leaves what stood there and no stray file, and the PNG
// presenter announces the file and waits for a terminal key.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/png_file.h"
#include "platform/png_presenter.h"
#include "support/fakes.h"

namespace dz::test {
namespace {

namespace fs = std::filesystem;

struct PngFiles : ::testing::Test {
  PngFiles() {
    std::string pattern = (fs::temp_directory_path() / "dz-png-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~PngFiles() override { fs::remove_all(dir); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }
  // Every colour, on an odd width so that the last byte of a row is half used.
  static Framebuffer AllColours() {
    Framebuffer f;
    f.Reset(37, 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 37; ++x) f.Set(x, y, static_cast<uint8_t>((x + 3 * y) % 16));
    }
    return f;
  }
  fs::path dir;
};

TEST_F(PngFiles, RoundTripKeepsEveryPixelAsASixteenColourPalettePicture) {
  const Framebuffer f = AllColours();
  const std::string path = (dir / "A.PNG").string();
  std::string reason;
  ASSERT_TRUE(WritePng(f, path, &reason)) << reason;
  Framebuffer back;
  ASSERT_TRUE(ReadPng(path, back, &reason)) << reason;
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.pixels, f.pixels);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 4);  // bit depth
  EXPECT_EQ(bytes[25], 3);  // palette colour type
  EXPECT_EQ(Names(), std::vector<std::string>{"A.PNG"});
}

TEST_F(PngFiles, ReplacesAnOlderPicture) {
  std::ofstream(dir / "A.PNG") << "old";
  std::string reason;
  ASSERT_TRUE(WritePng(AllColours(), (dir / "A.PNG").string(), &reason)) << reason;
  Framebuffer back;
  EXPECT_TRUE(ReadPng((dir / "A.PNG").string(), back, &reason)) << reason;
}

TEST_F(PngFiles, FailedWriteGivesTheReasonAndLeavesWhatStoodThere) {
  std::string reason;
  EXPECT_FALSE(WritePng(AllColours(), (dir / "missing" / "A.PNG").string(), &reason));
  EXPECT_EQ(reason, "No such file or directory");
  // A directory where the picture should go: the rename fails, the directory
  // stays, and the temporary file is gone again.
  fs::create_directory(dir / "B.PNG");
  std::ofstream(dir / "B.PNG" / "keep") << "x";
  reason.clear();
  EXPECT_FALSE(WritePng(AllColours(), (dir / "B.PNG").string(), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(fs::exists(dir / "B.PNG" / "keep"));
  EXPECT_EQ(Names(), std::vector<std::string>{"B.PNG"});
}

TEST_F(PngFiles, ReadRefusesWhatIsNoPicture) {
  const std::string path = (dir / "C.PNG").string();
  std::ofstream(path) << "not a picture";
  Framebuffer back;
  std::string reason;
  EXPECT_FALSE(ReadPng(path, back, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(back.pixels.empty());
}

TEST_F(PngFiles, PresenterAnnouncesSavesAndWaitsForATerminalKey) {
  FakeConsole console;
  FakeKeyboard keys;
  keys.Type("Q");
  PngPresenter presenter(console, dir.string());
  EXPECT_EQ(presenter.ShowAndWaitKey(AllColours(), "2340708E.PNG", keys), 'Q');
  EXPECT_EQ(console.text, "\r\n  SAVING: 2340708E.PNG\r\nPress any key\r\n");
  EXPECT_EQ(console.log.rfind("{7}", 0), 0u);
  Framebuffer back;
  std::string reason;
  ASSERT_TRUE(ReadPng((dir / "2340708E.PNG").string(), back, &reason)) << reason;
  EXPECT_EQ(back.pixels, AllColours().pixels);
}

TEST_F(PngFiles, PresenterSaysWhenThePictureCannotBeSavedAndStillWaits) {
  FakeConsole console;
  FakeKeyboard keys;
  keys.TypeExtended(0x48);
  PngPresenter presenter(console, (dir / "missing").string());
  EXPECT_EQ(presenter.ShowAndWaitKey(AllColours(), "X.PNG", keys), 0);
  EXPECT_EQ(keys.keys.size(), 1u);  // the scan code waits
  EXPECT_EQ(console.text,
            "\r\n  SAVING: X.PNG\r\n  Greska pri pisanju X.PNG: No such file or directory\r\n"
            "Press any key\r\n");
}

}  // namespace
}  // namespace dz::test
