// Scaffolding of the report writer tests: a Program whose port answers the
// summary's RAM reads from a RAM image, a sample instrument (configuration and
// event log), and a working directory of the test's own that is removed after it.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace dz::test {

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    // The instrument end of 'g' address -> value, trailer.
    t.scripted.onSend = [this](uint8_t b) {
      if (expectAddress_) {
        expectAddress_ = false;
        t.scripted.Queue({ram[b], 0x00, 0x00});
      } else if (b == 'g') {
        expectAddress_ = true;
      }
    };
    t->ClockNow = DateTime{2012, 4, 20, 5, 14, 0, 30, 15, 0};
    LoadSample(126, 40);
  }

  // The test's own folder is the working directory while it runs.
  void SetUp() override {
    ASSERT_FALSE(tempDir_.path().empty());
    dir = tempDir_.path();
    oldCwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::current_path(oldCwd, ec);
    EXPECT_FALSE(ec) << ec.message();
  }

  // Dosimeter 1234, user with a code page 852 letter, start 7.8.2011 09:05:03,
  // Cs137, factor C 100, records kept; `records` records whose dates cross
  // months, a year and a leap day; slots 41 and 42 hold bytes of an earlier
  // download.
  void LoadSample(uint8_t firmware, int records) {
    t->link.FirmwareVersion = firmware;
    EeImage& ee = t->data.Image;
    ee = {};
    for (int i = 0; i < kEeSize; ++i) ee[i] = static_cast<uint8_t>(0xA5 ^ i);
    ee[ee::kRefPrescaler] = 0xF1;
    ee[ee::kRefSensitivity] = 0x66;  // 26214
    ee[ee::kRefSensitivity + 1] = 0x66;
    ee[ee::kAdjPrescaler] = 0xF8;
    ee[ee::kAdjSensitivity] = 0x66;
    ee[ee::kAdjSensitivity + 1] = 0x66;
    ee[ee::kSource] = 1;
    ee[ee::kFactorC] = 100;
    ee[ee::kFlags] = 0x80;
    ee[ee::kDosimeterNumber] = 0x04;  // 1234
    ee[ee::kDosimeterNumber + 1] = 0xD2;
    const std::string name = "Ivana \xE6imi\x86     ";  // "Ivana Šimić"
    EXPECT_EQ(name.size(), size_t{ee::kUserNameLength});
    for (int i = 0; i < ee::kUserNameLength; ++i)
      ee[ee::kUserName + i] = static_cast<uint8_t>(name[i]);
    const uint16_t pointer = static_cast<uint16_t>(0x0100 + 8 * records);
    ee[ee::kEventPointer] = static_cast<uint8_t>(pointer >> 8);
    ee[ee::kEventPointer + 1] = static_cast<uint8_t>(pointer);
    const uint8_t start[6] = {111, 8, 7, 9, 5, 3};
    for (int i = 0; i < 6; ++i) ee[ee::kStartTime + i] = start[i];

    ram = {};
    ram[ram::kEventPointer] = static_cast<uint8_t>(pointer >> 8);
    ram[ram::kEventPointer + 1] = static_cast<uint8_t>(pointer);
    const int32_t total = 25 * records * records + 1000;
    ram[ram::kTotalDose] = static_cast<uint8_t>(total >> 16);
    ram[ram::kTotalDose + 1] = static_cast<uint8_t>(total >> 8);
    ram[ram::kTotalDose + 2] = static_cast<uint8_t>(total);

    t->data.Log = {};
    for (int i = 1; i <= records && i <= kMaxEventRecords; ++i) {
      const int hours = 4 * i * i;
      const int32_t impulses = 25 * i * i;
      t->data.Log.At(i).bytes = {
          static_cast<uint8_t>(hours >> 8),     static_cast<uint8_t>(hours),
          static_cast<uint8_t>(7 * i % 60),     static_cast<uint8_t>(13 * i % 60),
          static_cast<uint8_t>(impulses >> 16), static_cast<uint8_t>(impulses >> 8),
          static_cast<uint8_t>(impulses),       static_cast<uint8_t>(i % 10 == 0 ? 30 : 0)};
    }
    if (records < 41) {
      t->data.Log.At(41).bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
      t->data.Log.At(42).bytes = {0xFF, 0xFF, 0x3B, 0x3B, 0xFF, 0xFF, 0xFF, 0x01};
    }
    t->data.EventCount = static_cast<int16_t>(records);
  }

  // A file on disk (the reference files).
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // What the writers saved under `name`, and the names saved, sorted.
  std::string Saved(const std::string& name) { return t.outputs.files.files[name]; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, text] : t.outputs.files.files) names.push_back(name);
    return names;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  TestProgram t;
  std::array<uint8_t, 256> ram{};
  TempDir tempDir_{"dz_report_test_"};
  std::string dir, oldCwd;

 private:
  bool expectAddress_ = false;
};

}  // namespace dz::test
