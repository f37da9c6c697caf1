// The simulated instrument's state file: what is saved comes back, a broken,
// huge or out-of-range file is refused with a reason before anything is
// converted, and a failed save says what stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/default_instrument.h"
#include "model/history.h"
#include "model/state_file.h"
#include "support/fake_outputs.h"

namespace dz::sim {
namespace {

// Two layers are tested here: the conversion between an InstrumentState and its JSON text, and the
// saving and loading of that text as a file. Saving goes through a fake writer that keeps its
// files in memory, while loading reads the real disk, so the fixture's Save copies the text across
// into a temporary directory made for each test. The refusal tests start from a good text or path,
// spoil one thing, and expect a reason in the error. Where they preset the outputs, those values
// must survive the refusal.
class SimStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/dz_sim_state_XXXXXX";
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without its
    // directory.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/state.json";
  }
  void TearDown() override {
    // The error_code overload reports a failed removal instead of throwing out of TearDown; the
    // result is ignored on purpose, as it says nothing about the code under test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Other tests lean on these values: ABrokenFileIsRefusedAndChangesNothing looks for firmware 121
  // in the JSON text, and WhatIsSavedComesBack compares 121 and 250 directly.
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
  // The temporary stream is closed at the end of the statement, so the text is on disk before
  // Write returns. Opening it also truncates what an earlier Write left.
  void Write(const std::string& text) { std::ofstream(path) << text; }
  // Saves through the fake writer and puts the result on disk at `path`.
  bool Save(const InstrumentState& s, std::optional<int64_t> at, std::string& error) {
    // A failed save returns before the copy, so the file on disk keeps its former contents.
    if (!SaveStateFile(files, path, s, at, error)) return false;
    Write(files.files[path]);
    return true;
  }

  // A text in failCommit or failWrite makes that step fail with that text as the reason; clearing
  // it lets saves succeed again.
  test::FakeFileWriter files;
  std::string dir, path;
};

TEST_F(SimStateFile, WhatIsSavedComesBack) {
  const InstrumentState s = Sample();
  std::string error;
  ASSERT_TRUE(Save(s, 1700000000, error)) << error;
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
  // The search starts one past the opening quote, or it would find that same quote again.
  const size_t end = text.find('"', row + 1);
  // This span holds the opening quote but not the closing one, so putting the squeezed text back
  // over the same length keeps the string properly quoted.
  std::string squeezed = text.substr(row, end - row);
  squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
  text.replace(row, end - row, squeezed);
  InstrumentState back;
  // Preset to 5 so that the check below shows the load emptying it, not merely leaving it alone.
  std::optional<int64_t> at = 5;
  std::string error;
  ASSERT_TRUE(StateFromJson(text, back, at, error)) << error;
  EXPECT_EQ(back.config[1], 0x66);
  EXPECT_FALSE(at);
}

TEST_F(SimStateFile, ABrokenFileIsRefusedAndChangesNothing) {
  const std::string good = StateToJson(Sample(), 1);
  // Works on a fresh copy each time, so the cases do not add up. The searched text must occur in
  // the good file: otherwise find gives npos and replace throws.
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
    // 7 and 9 differ from the 121 and 1 in the good text, so an output filled in before the fault
    // was noticed would show up.
    out.firmware = 7;
    std::optional<int64_t> at = 9;
    std::string error;
    EXPECT_FALSE(StateFromJson(c.text, out, at, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(out.firmware, 7);
    EXPECT_EQ(at, 9);
  }
}

TEST_F(SimStateFile, AFailedSaveSaysWhatStays) {
  std::string error;
  // This has to come before any successful save, because the message depends on whether an earlier
  // state file exists.
  files.failCommit = "No space left on device";
  EXPECT_FALSE(SaveStateFile(files, path, Sample(), 1, error));
  EXPECT_EQ(error, "cannot save " + path + ": No space left on device; no state file is written");
  files.failCommit.clear();
  // From here on a saved file exists, which turns the ending of the next error from "no state file
  // is written" to "stays as it was".
  ASSERT_TRUE(Save(Sample(), 1, error)) << error;
  files.failWrite = "Input/output error";
  EXPECT_FALSE(SaveStateFile(files, path, Sample(), 2, error));
  EXPECT_EQ(error, "cannot save " + path +
                       ": Input/output error; the state file saved before stays as it was");
}

TEST_F(SimStateFile, ASaveTimeOutsideTheYears1970To9999IsNotATime) {
  const std::string good = StateToJson(Sample(), 1);
  struct Case {
    const char* savedAt;
    std::optional<int64_t> read;  // nullopt: refused
  } const cases[] = {
      {"0", 0},
      {"253402300799", 253402300799},  // 9999-12-31 23:59:59
      {"253402300800", std::nullopt},
      {"-1", std::nullopt},
      {"1e30", std::nullopt},
      {"9223372036854775808", std::nullopt},  // 2^63
      {"-9223372036854775808", std::nullopt},
      {"1e400", std::nullopt},  // beyond a double
      {"1700000000.5", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string text = good;
    // The literal includes the 1 that the good text was saved with, so the whole value is
    // exchanged: the case "0" yields "saved_at": 0.
    text.replace(text.find("\"saved_at\": 1"), std::strlen("\"saved_at\": 1"),
                 std::string("\"saved_at\": ") + c.savedAt);
    InstrumentState out;
    std::optional<int64_t> at;
    std::string error;
    // has_value is the expected verdict. The case "0" holds a value and must be accepted, although
    // the time itself is zero.
    EXPECT_EQ(StateFromJson(text, out, at, error), c.read.has_value())
        << c.savedAt << ": " << error;
    if (c.read) {
      EXPECT_EQ(at, c.read) << c.savedAt;
    } else {
      EXPECT_NE(error.find("\"saved_at\" is not a time"), std::string::npos) << error;
    }
  }
}

TEST_F(SimStateFile, WhatIsNoStateFileIsRefusedBeforeItIsRead) {
  const std::string sub = dir + "/adir";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  // A huge file, sparse so that it takes no room: refused by its size.
  const std::string huge = dir + "/huge.json";
  std::ofstream(huge) << "{";
  // 329 * 1024 * 1024 is 344981504, the byte count the expected message quotes.
  std::filesystem::resize_file(huge, 329u * 1024 * 1024);
  const std::string fifo = dir + "/fifo";
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // loader that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string path, error;
  } const cases[] = {
      {sub, "cannot read " + sub + ": Is a directory"},
      {huge,
       "cannot read " + huge + ": 344981504 bytes is too large for a state file (at most 4 MB)"},
      {fifo, "cannot read " + fifo + ": not a regular file"},
  };
  for (const Case& c : cases) {
    InstrumentState out;
    out.firmware = 7;
    std::optional<int64_t> at;
    std::string error;
    EXPECT_FALSE(LoadStateFile(c.path, out, at, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out.firmware, 7);
  }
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
