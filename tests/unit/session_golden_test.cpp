// Session golden files: whole operator sessions run in-process and compared
// with reviewed recordings, in the manner of a device driver's regression
// suite.  tests/data/sessions/<name>/ holds
//
//   setup   the instrument the session is recorded from: firmware, connect
//           reply and line faults (see ReadSetup), with comments on what
//           the session shows
//   keys    the keys typed, from the first main screen to ESC (bytes other
//           than printable ASCII as \xHH)
//   trace   the line, in the format of DOZIMETAR_TRACE: TX what the program
//           sent, RX what the instrument sent
//   screen  everything written to the console, attributes as {N}
//   files/  every file the session left in its working directory
//
// Each session runs the program's main loop on the keys with the replay port
// as the instrument: the program must send exactly the TX bytes, take every
// RX byte, and write the same screen and files.  DOZIMETAR_UPDATE_GOLDEN=1
// records them afresh from the in-process simulated instrument as `setup` says
// and then replays what it recorded.  A new session is a new folder with a
// setup and a keys file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/default_instrument.h"
#include "model/history.h"
#include "model/line_faults.h"
#include "shell/main_screen.h"
#include "support/fakes.h"
#include "support/replay_port.h"
#include "support/sim_port.h"
#include "support/transcript_port.h"

namespace dz {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 40;
// The PC clock of every session, and the end of the instrument's history.
const DateTime kNow{2012, 4, 20, 5, 14, 0, 30, 15, 0};

struct SessionInstrument {
  uint8_t firmware = 126;
  uint8_t connectReply = 97;
  sim::FaultOptions faults;
};

struct Session {
  std::string name;
  SessionInstrument instrument;
  std::string keys;
  std::string problem;  // what is wrong with the folder's setup or keys
};

// A session in a test's name and messages: its name.
void PrintTo(const Session& s, std::ostream* os) {
  *os << s.name;
}

std::string UnescapeKeys(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') continue;
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

fs::path SessionsDir() {
  return fs::path(DOZIMETAR_TEST_DATA) / "sessions";
}

// The setup file: one setting a line, '#' to the end of a line is a comment.
//   firmware N         the firmware version (default 126)
//   connect-reply N    the byte that answers the connect (default 97)
//   drop-byte N        byte N the instrument sends is lost (N from 1)
//   corrupt-byte N HH  byte N arrives as HH
bool ReadSetup(const std::string& text, SessionInstrument& out, std::string& problem) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    long long n = 0;
    std::string hex;
    bool ok = static_cast<bool>(words >> n);
    if (ok && key == "firmware" && n >= 0 && n <= 255) {
      out.firmware = static_cast<uint8_t>(n);
    } else if (ok && key == "connect-reply" && n >= 0 && n <= 255) {
      out.connectReply = static_cast<uint8_t>(n);
    } else if (ok && key == "drop-byte" && n >= 1) {
      out.faults.dropBytes.push_back(n);
    } else if (ok && key == "corrupt-byte" && n >= 1 && (words >> hex) && hex.size() == 2) {
      out.faults.corruptBytes.push_back({n, static_cast<uint8_t>(std::stoi(hex, nullptr, 16))});
    } else {
      problem = "setup line " + std::to_string(number) + ": " + line;
      return false;
    }
    std::string rest;
    if (words >> rest) {
      problem = "setup line " + std::to_string(number) + ": more than it takes: " + line;
      return false;
    }
  }
  return true;
}

// Every folder of tests/data/sessions, in name order.
std::vector<Session> Sessions() {
  std::vector<Session> sessions;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(SessionsDir(), ec)) {
    if (!entry.is_directory()) continue;
    Session s;
    s.name = entry.path().filename().string();
    if (!fs::exists(entry.path() / "setup") || !fs::exists(entry.path() / "keys")) {
      s.problem = "a session folder needs a setup and a keys file";
    } else if (ReadSetup(ReadFile(entry.path() / "setup"), s.instrument, s.problem)) {
      s.keys = UnescapeKeys(ReadFile(entry.path() / "keys"));
    }
    sessions.push_back(s);
  }
  std::sort(sessions.begin(), sessions.end(),
            [](const Session& a, const Session& b) { return a.name < b.name; });
  return sessions;
}

// Where two texts first differ, by line, for a message a reader can act on.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x));
    const bool moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return "the same";
    if (x != y || moreA != moreB) {
      return "line " + std::to_string(line) + ":\n  got:  " + (moreA ? x : "(end)") +
             "\n  want: " + (moreB ? y : "(end)");
    }
  }
}

// What a session leaves: the console, the line and the files.
struct Outcome {
  std::string screen;
  std::string trace;
  std::map<std::string, std::string> files;
};

// Runs the program's main loop on `keys` with `port` as the line, in a
// working directory of its own that is removed afterwards.
Outcome RunSession(PortService& port, const std::string& keys) {
  Outcome out;
  fs::path dir;
  std::random_device random;
  do {
    dir = fs::temp_directory_path() / ("dz_session_" + std::to_string(random()));
  } while (!fs::create_directory(dir));
  const fs::path oldCwd = fs::current_path();
  fs::current_path(dir);
  {
    test::TestProgram t(&port);
    t.clock.now = kNow;
    t.keyboard.Type(keys);
    t.keyboard.onEmpty = [] {
      ADD_FAILURE() << "the keys ran out before the program ended";
      return uint8_t{27};
    };
    RunProgram(*t);
    EXPECT_TRUE(t.keyboard.keys.empty()) << "keys left over: " << t.keyboard.keys.size();
    out.screen = t.console.log;
    out.files = t.outputs.files.files;  // what the program saved
  }
  // Nothing reaches the disk beside the file writer.
  EXPECT_TRUE(fs::is_empty(dir)) << dir;
  fs::current_path(oldCwd);
  fs::remove_all(dir);
  return out;
}

// The session against the in-process instrument, its line written down.
Outcome Record(const Session& s) {
  sim::InstrumentSetup setup;
  setup.firmware = s.instrument.firmware;
  setup.connectReply = s.instrument.connectReply;
  setup.now = kNow;
  test::SimPort sim(sim::MakeInstrument(setup));
  sim::HistoryOptions history;
  history.records = kRecords;
  history.now = kNow;
  sim::GenerateHistory(sim.instrument, history);
  sim.faults.emplace(s.instrument.faults);
  test::TranscriptPort line(sim);
  line.stampTime =
      test::TraceTime(kNow.year, kNow.month, kNow.day, kNow.hour, kNow.minute, kNow.second);
  Outcome out = RunSession(line, s.keys);
  out.trace = line.Trace();
  return out;
}

fs::path SessionDir(const Session& s) {
  return SessionsDir() / s.name;
}

// What a recording writes; the setup and the keys stay as they are.
void Store(const Session& s, const Outcome& o) {
  const fs::path dir = SessionDir(s);
  fs::remove_all(dir / "files");
  WriteFile(dir / "trace", o.trace);
  WriteFile(dir / "screen", o.screen);
  for (const auto& [name, text] : o.files) WriteFile(dir / "files" / name, text);
}

class SessionGolden : public ::testing::TestWithParam<Session> {};

TEST_P(SessionGolden, ReplaysToTheSameScreenAndFiles) {
  const Session& s = GetParam();
  ASSERT_EQ(s.problem, "") << s.name;
  const fs::path dir = SessionDir(s);
  const char* update = std::getenv("DOZIMETAR_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) Store(s, Record(s));
  ASSERT_TRUE(fs::exists(dir / "trace"))
      << dir << " is missing; DOZIMETAR_UPDATE_GOLDEN=1 writes it";

  const std::string& keys = s.keys;
  std::vector<LineRecord> records;
  std::string error;
  ASSERT_TRUE(test::ReadTrace((dir / "trace").string(), records, error)) << error;
  test::ReplayPort port(records);
  const Outcome got = RunSession(port, keys);

  EXPECT_EQ(port.problem, "") << "the program left the trace of " << s.name;
  EXPECT_TRUE(port.AtEnd()) << "the program did not take the whole trace of " << s.name;
  const std::string screen = ReadFile(dir / "screen");
  EXPECT_TRUE(got.screen == screen)
      << "screen of " << s.name << ", " << FirstDifference(got.screen, screen);
  std::map<std::string, std::string> files;
  if (fs::exists(dir / "files")) {
    for (const auto& entry : fs::directory_iterator(dir / "files")) {
      files[entry.path().filename().string()] = ReadFile(entry.path());
    }
  }
  for (const auto& [name, text] : files) {
    const auto it = got.files.find(name);
    if (it == got.files.end()) {
      ADD_FAILURE() << s.name << ": " << name << " was not written";
    } else {
      EXPECT_TRUE(it->second == text)
          << s.name << ": " << name << ", " << FirstDifference(it->second, text);
    }
  }
  for (const auto& [name, text] : got.files) {
    EXPECT_TRUE(files.count(name)) << s.name << ": " << name << " was written, not expected";
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionGolden, ::testing::ValuesIn(Sessions()),
                         [](const ::testing::TestParamInfo<Session>& info) {
                           return info.param.name;
                         });

// The replay port on its own: a trace with an event and a lost byte.
TEST(ReplayPortTest, ChecksWhatIsSentAndHandsOutWhatWasReceived) {
  std::vector<LineRecord> records;
  for (const char* line : {
           "2026-12-22 09:05:03.000001 COM1 -- open /dev/pts/3",
           "2026-12-22 09:05:03.000002 COM1 TX 00",
           "2026-12-22 09:05:03.000003 COM1 RX 61",
           "2026-12-22 09:05:03.000004 SIM RX 6F dropped",
           "2026-12-22 09:05:03.000005 COM1 RX 6B",
           "2026-12-22 09:05:03.000006 COM1 TX 76",
       }) {
    LineRecord r;
    ASSERT_TRUE(ParseLineRecord(line, r)) << line;
    records.push_back(r);
  }
  test::ReplayPort port(records);
  EXPECT_NE(port.Receive(0).status, 0) << "nothing before the program has sent its byte";
  port.Send(0, 0x00);
  EXPECT_EQ(port.Receive(0).data, 0x61);
  EXPECT_EQ(port.Receive(0).data, 0x6B);
  EXPECT_NE(port.Receive(0).status, 0);
  EXPECT_NE(port.Receive(1).status, 0);
  EXPECT_FALSE(port.AtEnd());
  port.Send(0, 0x71);
  EXPECT_EQ(port.problem,
            "sent 71 where the trace has 2026-12-22 09:05:03.000006 COM1 TX 76 (record 6)");
  EXPECT_NE(port.Receive(0).status, 0);
}

}  // namespace
}  // namespace dz
