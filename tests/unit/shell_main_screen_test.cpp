/*
 * Drives the main screen with typed keys and checks the console text, the chosen COM port and the
 * port initialisations that result. ApplySwitches is tested alone on an argument list. The other
 * tests queue their whole key sequence before they call MainScreenLoop or RunProgram, and it has
 * to hold an ESC for the main screen, which is what ends the loop.
 */
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace dz {
namespace {

// Counts how often `needle` occurs in `text`.
int Count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

struct Switches {
  std::vector<std::string> args;
  // Counted from 0: 0 is COM1 and 1 is COM2.
  int16_t port;
  // 3 stands for /640 and for no switch, 4 for /800 and 6 for /1280. The last resolution given
  // wins, so /800 /640 ends at 3.
  int16_t mode;
  bool helpLine;
};

TEST(ApplySwitches, TakesArgumentsWholeAndInOrder) {
  const Switches cases[] = {
      {{}, 0, 3, false},
      {{"/2"}, 1, 3, false},
      {{"/800"}, 0, 4, false},
      {{"/1280", "/2"}, 1, 6, false},
      {{"/800", "/640"}, 0, 3, false},
      {{"/?", "/800"}, 0, 4, true},
      {{"/2x", "2", "/C", "/800 "}, 0, 3, false},
  };
  for (const Switches& c : cases) {
    test::TestProgram t;
    std::vector<char*> argv;
    // The pointers lead into the strings of c.args, which outlive the call. The list starts with
    // the first switch, without a program name.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    t->svc.argCount = static_cast<int>(argv.size());
    t->svc.argText = argv.data();
    ApplySwitches(*t);
    EXPECT_EQ(t->link.ComPort, c.port);
    EXPECT_EQ(t->shell.ResolutionMode, c.mode);
    EXPECT_EQ(t.console.text == "/2 za COM2, /640 /800 /1280 hor. rezolucija\r\n", c.helpLine);
  }
}

TEST(MainScreen, WritesTheTitleBlockInItsColours) {
  test::TestProgram t;
  t.clock.now = DateTime{2011, 8, 7, 0, 9, 0, 5, 3, 0};
  t.keyboard.Type("\x1b");
  EXPECT_EQ(RunProgram(*t), 0);
  // (A test program has no graphics driver, which start-up reports first.)
  EXPECT_EQ(t.console.log.substr(t.console.log.find("\r\n{10}")),
            "\r\n{10}Dozimetrijski program TORVA V3        07.08.2011.\r\n"
            "{14}Danas je 7.8.2011. 09:05:03      Koristi se COM1\r\n"
            "SPACE: connect   ESC: quit   TAB: change COM port\r\n");
  EXPECT_TRUE(t.console.restored);
  EXPECT_EQ(t.scripted.inits.size(), 1u);
  EXPECT_EQ(t.scripted.inits[0], (std::pair<int16_t, uint8_t>{0, 0xE7}));
}

TEST(MainScreen, TabSwitchesPortsAndInitialisesTheNewOneBeforeTheNextPass) {
  test::TestProgram t;
  // Four passes: COM1, after TAB COM2, after x COM2 again, after TAB COM1, where ESC ends the
  // loop. The port is initialised once for each, hence 0, 1, 1, 0.
  t.keyboard.Type("\tx\t\x1b");
  MainScreenLoop(*t);
  EXPECT_EQ(Count(t.console.text, "Koristi se COM2"), 2);
  EXPECT_EQ(Count(t.console.text, "Koristi se COM1"), 2);
  std::vector<int16_t> ports;
  for (auto& i : t.scripted.inits) ports.push_back(i.first);
  EXPECT_EQ(ports, (std::vector<int16_t>{0, 1, 1, 0}));
}

TEST(MainScreen, CtrlKFollowedByOtherKeys) {
  struct Case {
    const char* keys;
    int passes;    // main screen blocks written
    int16_t port;  // port at the end
  } const cases[] = {
      {"\x0b\x1b", 1, 0},    // Ctrl-K then ESC ends the program
      {"\x0b\t\x1b", 2, 1},  // Ctrl-K then TAB switches the port
      {"\x0bq\x1b", 2, 0},   // any other key redraws
  };
  for (const Case& c : cases) {
    test::TestProgram t;
    t.keyboard.Type(c.keys);
    MainScreenLoop(*t);
    EXPECT_EQ(Count(t.console.text, "SPACE: connect"), c.passes) << c.keys;
    EXPECT_EQ(t->link.ComPort, c.port) << c.keys;
  }
}

TEST(MainScreen, CtrlKThenWOpensTheServiceMenuWhoseEscReturnsToTheMainScreen) {
  for (const char* w : {"W", "w"}) {
    test::TestProgram t;
    // The first ESC leaves the service menu and the second the main screen, which is drawn once
    // before and once after the menu.
    t.keyboard.Type(std::string("\x0b") + w + "\x1b\x1b");
    MainScreenLoop(*t);
    EXPECT_EQ(Count(t.console.text, "G-GetRAMbyte,S-SetRAMbyte"), 1) << w;
    EXPECT_EQ(Count(t.console.text, "SPACE: connect"), 2)
        << "ESC in the menu does not end the program";
  }
  test::TestProgram t;  // Shift+F4, whose scan code is the code of W, opens nothing
  t.keyboard.Type("\x0b");
  t.keyboard.TypeExtended('W');
  t.keyboard.Type("\x1b\x1b");
  MainScreenLoop(*t);
  EXPECT_EQ(Count(t.console.text, "G-GetRAMbyte,S-SetRAMbyte"), 0);
  EXPECT_EQ(t.keyboard.keys.size(), 1u) << "the first ESC ended the program";
}

TEST(MainScreen, ResetsEventCountAndFirmwareVersionEveryPass) {
  test::TestProgram t;
  // Values as if left from an earlier connection, so a zero afterwards can only come from the
  // pass.
  t->data.EventCount = 40;
  t->link.FirmwareVersion = 121;
  t.keyboard.Type("\x1b");
  MainScreenLoop(*t);
  EXPECT_EQ(t->data.EventCount, 0);
  EXPECT_EQ(t->link.FirmwareVersion, 0);
}

}  // namespace
}  // namespace dz
