// The simulated instrument's state file: what is saved comes back, a broken
// file is refused with a reason, and a failed save keeps the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "model/default_instrument.h"
#include "model/history.h"
#include "model/state_file.h"

namespace dz::sim {
namespace {

class SimStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dz_sim_state_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/state.json";
  }
  void TearDown() override {
    std::remove(path.c_str());
    std::remove((path + ".tmp").c_str());
    rmdir(dir.c_str());
  }
  static InstrumentState Sample() {
    InstrumentSetup setup;
    setup.firmware = 121;
    setup.connectReply = 250;
    Instrument in(MakeInstrument(setup));
    HistoryOptions h;
    h.records = 120;
    GenerateHistory(in, h);
    InstrumentState s = in.State();
    s.spare[5] = 0xA5;
    s.clockAfternoon = true;
    return s;
  }
  std::string Read() {
    std::ifstream in(path);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }
  void Write(const std::string& text) { std::ofstream(path) << text; }

  std::string dir, path;
};

TEST_F(SimStateFile, WhatIsSavedComesBack) {
  const InstrumentState s = Sample();
  std::string error;
  ASSERT_TRUE(SaveStateFile(path, s, 1700000000, error)) << error;
  InstrumentState back;
  std::optional<int64_t> at;
  ASSERT_TRUE(LoadStateFile(path, back, at, error)) << error;
  EXPECT_EQ(back.config, s.config);
  EXPECT_EQ(back.spare, s.spare);
  EXPECT_EQ(back.ram, s.ram);
  EXPECT_EQ(back.events, s.events);
  EXPECT_EQ(back.firmware, 121);
  EXPECT_EQ(back.connectReply, 250);
  EXPECT_TRUE(back.clockAfternoon);
  EXPECT_EQ(at, 1700000000);
  // Readable: one row of hex bytes per line.
  EXPECT_NE(Read().find("\"F8 66 66 00 F8 66 66 01 F8 9C 7D 64 AF 00 00 00\""), std::string::npos);
}

TEST_F(SimStateFile, HexWithoutBlanksAndNoSaveTimeAreAccepted) {
  std::string text = StateToJson(Sample(), std::nullopt);
  // Squeeze the first config row.
  const size_t row = text.find("\"F8 66 66");
  const size_t end = text.find('"', row + 1);
  std::string squeezed = text.substr(row, end - row);
  squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
  text.replace(row, end - row, squeezed);
  InstrumentState back;
  std::optional<int64_t> at = 5;
  std::string error;
  ASSERT_TRUE(StateFromJson(text, back, at, error)) << error;
  EXPECT_EQ(back.config[1], 0x66);
  EXPECT_FALSE(at);
}

TEST_F(SimStateFile, ABrokenFileIsRefusedAndChangesNothing) {
  const std::string good = StateToJson(Sample(), 1);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "not a JSON document"},
      {"[1, 2]", "not a JSON object"},
      {good.substr(0, good.size() / 2), "not a JSON document"},
      {replaced("\"dozimetar-sim state\"", "\"other\""), "\"format\""},
      {replaced("\"firmware\": 121", "\"firmware\": 300"), "\"firmware\""},
      {replaced("F8 66 66 00", "F8 66 66"), "\"config\" holds 127 bytes, not 128"},
      {replaced("F8 66 66 00", "F8 66 6G 00"), "\"config\" has a character"},
      {replaced("F8 66 66 00", "F8 66 6 600"), "lone hex digit"},
      {replaced("\"ram\"", "\"rom\""), "\"ram\" is missing"},
  };
  for (const Case& c : cases) {
    InstrumentState out;
    out.firmware = 7;
    std::optional<int64_t> at = 9;
    std::string error;
    EXPECT_FALSE(StateFromJson(c.text, out, at, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(out.firmware, 7);
    EXPECT_EQ(at, 9);
  }
}

TEST_F(SimStateFile, AFailedSaveKeepsTheOldFile) {
  std::string error;
  ASSERT_TRUE(SaveStateFile(path, Sample(), 1, error));
  const std::string before = Read();
  // The temporary name is taken by a directory: the write fails.
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
  InstrumentState other = Sample();
  other.firmware = 100;
  EXPECT_FALSE(SaveStateFile(path, other, 2, error));
  EXPECT_NE(error.find(path + ".tmp"), std::string::npos) << error;
  EXPECT_EQ(Read(), before);
  rmdir((path + ".tmp").c_str());
}

TEST_F(SimStateFile, AMissingFileSaysSo) {
  InstrumentState out;
  std::optional<int64_t> at;
  std::string error;
  EXPECT_FALSE(LoadStateFile(dir + "/none.json", out, at, error));
  EXPECT_NE(error.find("none.json"), std::string::npos);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
}  // namespace dz::sim
