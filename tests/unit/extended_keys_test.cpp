// Every arrow and function key the key decoder knows, in every menu and
// single-key prompt: it is no command, whatever character its scan code
// spells (Up is H, Insert R, F10 D, Shift+F7 Z), and nothing is sent, written
// or changed; where any key goes on, it goes on.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "input/key_decoder.h"
#include "reports/dose_report.h"
#include "service/alarm_level.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"
#include "service/memory_tools.h"
#include "service/user_name.h"
#include "shell/main_screen.h"
#include "shell/readout_menu.h"
#include "shell/service_menu.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

// The scan codes of every key the decoder makes out of what terminals send.
std::vector<uint8_t> DecoderScanCodes() {
  std::set<uint8_t> codes;
  auto feed = [&codes](const std::string& typed) {
    KeyDecoder decoder;
    std::deque<uint8_t> out;
    for (unsigned char c : typed) decoder.Feed(c, out);
    decoder.Timeout(out);
    for (size_t i = 0; i + 1 < out.size(); ++i) {
      if (out[i] == 0) codes.insert(out[++i]);
    }
  };
  feed(std::string(1, '\0'));
  for (const std::string m : {"", ";2", ";3", ";5"}) {
    for (int n = 1; n <= 24; ++n) feed("\x1b[" + std::to_string(n) + m + "~");
    for (char f : std::string("ABCDHFPQRS")) feed("\x1b[1" + m + f);
  }
  for (char f : std::string("ABCDHFPQRS")) {
    feed(std::string("\x1bO") + f);
    feed(std::string("\x1b[") + f);
  }
  for (char f = 'A'; f <= 'E'; ++f) feed(std::string("\x1b[[") + f);
  return {codes.begin(), codes.end()};
}

const std::vector<uint8_t>& ScanCodes() {
  static const std::vector<uint8_t> codes = DecoderScanCodes();
  return codes;
}

TEST(ExtendedKeys, TheTableHoldsTheKeysThatSpellCommands) {
  for (uint8_t scan : {0x48, 0x52, 0x44, 0x5A, 0x57, 0x58, 0x42, 0x47, 0x53, 0x51, 0x49, 0x03}) {
    EXPECT_NE(std::find(ScanCodes().begin(), ScanCodes().end(), scan), ScanCodes().end())
        << std::hex << int(scan);
  }
}

// One program on the in-process instrument holding `records` records.
struct Rig {
  explicit Rig(int records = 40) {
    for (int i = 0; i < records * kRecordSize; ++i) {
      port.instrument.Memory().events[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    sim::SetEventPointer(port.instrument.Memory(),
                         static_cast<uint16_t>(0x0100 + records * kRecordSize));
    t->ClockNow = DateTime{2024, 3, 5, 2, 14, 7, 9, 0, 0};
    t.clock.now = t->ClockNow;
  }
  // Types `before`, the extended key (when `scan` is set) and `after`, each
  // key once the program waits for one (the reset question takes no key
  // typed ahead).
  void Keys(const std::string& before, int scan, const std::string& after) {
    later.insert(later.end(), before.begin(), before.end());
    if (scan >= 0) later.insert(later.end(), {0, static_cast<uint8_t>(scan)});
    later.insert(later.end(), after.begin(), after.end());
    t.keyboard.onEmpty = [this] {
      if (later.empty()) {
        ADD_FAILURE() << "more keys read than typed";
        return uint8_t{27};
      }
      const uint8_t k = later.front();
      later.pop_front();
      return k;
    };
  }
  std::deque<uint8_t> later;
  test::SimPort port;
  test::TestProgram t{&port};
};

// What the instrument, the program's copies and the files hold afterwards.
void ExpectSameOutcome(Rig& withKey, Rig& without, const std::string& where, int scan) {
  const std::string name = where + " scan 0x" + [scan] {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", scan);
    return std::string(s);
  }();
  EXPECT_EQ(withKey.port.sent, without.port.sent) << name << ": no byte sent";
  EXPECT_EQ(withKey.port.instrument.State().config, without.port.instrument.State().config) << name;
  EXPECT_EQ(withKey.port.instrument.State().ram, without.port.instrument.State().ram) << name;
  EXPECT_EQ(withKey.t->data.Image, without.t->data.Image) << name;
  EXPECT_EQ(withKey.t->data.Spare, without.t->data.Spare) << name;
  EXPECT_EQ(withKey.t.outputs.files.files, without.t.outputs.files.files) << name << ": no file";
  EXPECT_EQ(withKey.t->link.ComPort, without.t->link.ComPort) << name;
  EXPECT_TRUE(withKey.later.empty()) << name << ": the whole key was taken";
}

struct Place {
  const char* name;
  std::string before;  // keys up to the menu or prompt
  std::string after;   // the keys that end it
  // A prompt: its twin only prepares (the prompt would wait for a key); a
  // menu: its twin runs it with the same keys, the extended key left out.
  bool prompt;
  std::function<void(Program&)> run;
  std::function<void(Program&)> prepare = nullptr;
};

// The records of this connection downloaded and saved: a new name asks nothing.
void SavedWithH(Program& p) {
  p.data.LogDownloaded = true;
  p.data.LogSaved = true;
}

TEST(ExtendedKeys, NoMenuOrPromptTakesOneForACommand) {
  const Place places[] = {
      {"main screen", "", "\x1b", false, MainScreenLoop},
      {"Ctrl-K's second key", "\x0b", "\x1b", false, MainScreenLoop},
      {"read-out menu after L", "L", "Q", false, ReadOutMenu},
      {"service menu", "", "\x1b", false, ServiceMenu},
      {"backup menu", "#\r", "Q", false, [](Program& p) { EnterUserName(p); }, SavedWithH},
      {"rename question", "", "", true, [](Program& p) { EnterUserName(p); }, ReadEeImage},
      {"report destination", "", "", true, [](Program& p) { PrintReport(p); }},
      {"alarm level", "", "", true, [](Program& p) { SelectAlarmLevel(p); }},
      {"reset question", "", "", true, [](Program& p) { ResetDose(p); }, ReadEeImage},
      {"first hex key of G", "", "0", true, [](Program& p) { ShowRamByte(p); }},
      {"second hex key of G", "0", "", true, [](Program& p) { ShowRamByte(p); }},
      {"address of S", "", "000", true, [](Program& p) { EditRamByte(p); }},
      {"value of S", "00", "0", true, [](Program& p) { EditRamByte(p); }},
      {"address of E", "5", "00", true, [](Program& p) { EditEeByte(p); }},
      {"value of E", "5F2", "", true, [](Program& p) { EditEeByte(p); }},
  };
  for (const Place& place : places) {
    for (uint8_t scan : ScanCodes()) {
      SCOPED_TRACE(std::string(place.name) + " scan " + std::to_string(scan));
      Rig withKey, without;
      if (place.prepare) {
        place.prepare(*withKey.t);
        place.prepare(*without.t);
      }
      withKey.Keys(place.before, scan, place.after);
      place.run(*withKey.t);
      if (!place.prompt) {
        without.Keys(place.before, -1, place.after);
        place.run(*without.t);
      }
      ExpectSameOutcome(withKey, without, place.name, scan);
      EXPECT_EQ(withKey.t.console.text.find("Reset at"), std::string::npos) << place.name;
      EXPECT_EQ(withKey.t.console.text.find("SAVING"), std::string::npos) << place.name;
    }
  }
}

// The screen report waits every 16 records for any key: an extended key goes
// on as one key, and its scan code is no key of its own afterwards.
TEST(ExtendedKeys, APageOfTheScreenReportGoesOnAtOne) {
  for (uint8_t scan : ScanCodes()) {
    Rig rig;
    LoadEvents(*rig.t);
    rig.t.console.Clear();
    rig.Keys("1", scan, "");
    rig.later.insert(rig.later.end(), {0, scan, 'x'});
    const Key last = PrintReport(*rig.t);
    EXPECT_TRUE(last.extended) << int(scan);
    EXPECT_EQ(last.code, scan);
    size_t lines = 0;
    for (size_t at = rig.t.console.text.find(" sec "); at != std::string::npos;
         at = rig.t.console.text.find(" sec ", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 40u) << int(scan);
    ASSERT_EQ(rig.later.size(), 1u) << int(scan);
    EXPECT_EQ(rig.later.front(), 'x');
  }
}

}  // namespace
}  // namespace dz
