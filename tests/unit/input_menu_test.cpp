#include <gtest/gtest.h>

#include <string>

#include "input/menu.h"
#include "support/fakes.h"

namespace dz {
namespace {

std::string ran;

constexpr MenuKey kKeys[] = {
    {'A', [](Program&) { ran += 'A'; }, "the menu open"},
    // An operation may end the menu by what it leaves in LastKey.
    {'B',
     [](Program& p) {
       ran += 'B';
       p.shell.LastKey = 'Q';
     },
     "Q: the menu closes"},
    {'Q', nullptr, "the menu closed"},
};

void Prompt(Program& p) {
  p.console().Write("=>");
}

TEST(Menu, RunsTheRowOfEachKeyUntilTheClosingKeyIsLeft) {
  test::TestProgram t;
  ran.clear();
  t.keyboard.Type("axaB");  // x has no row; B's operation leaves Q
  RunMenu(*t, Prompt, kKeys, 'Q');
  EXPECT_EQ(ran, "AAB");
  EXPECT_EQ(t.console.text, "=>A\r\n=>X\r\n=>A\r\n=>B\r\n");
  EXPECT_EQ(t->shell.LastKey, 'Q');
}

TEST(Menu, TheClosingKeyAloneEndsIt) {
  test::TestProgram t;
  ran.clear();
  t.keyboard.Type("q");
  RunMenu(*t, Prompt, kKeys, 'Q');
  EXPECT_EQ(ran, "");
  EXPECT_EQ(t.console.text, "=>Q\r\n");
}

}  // namespace
}  // namespace dz
