#include <gtest/gtest.h>

#include <string>

#include "input/menu.h"
#include "support/fakes.h"

namespace dz {
namespace {

std::string ran;

constexpr MenuKey kKeys[] = {
    {'A', +[](Program&) { ran += 'A'; }, MenuNext::Stay},
    // A reset that was made closes the menu; one that was not leaves it open.
    {'B',
     +[](Program&) {
       ran += 'B';
       return ran.size() > 3;
     },
     MenuNext::LeaveAfterReset},
    // An operation that ended on the menu's own closing key closes it too.
    {'C',
     +[](Program& p) {
       ran += 'C';
       return ReadKey(p);
     },
     MenuNext::LeaveOnCloseKey},
    {'Q', {}, MenuNext::Leave},
};

void Prompt(Program& p) {
  p.console().Write("=>");
}

TEST(Menu, RunsTheRowOfEachKeyUntilARowSaysItCloses) {
  test::TestProgram t;
  ran.clear();
  t.keyboard.Type("axbaB");  // x has no row; the second B's reset was made
  RunMenu(*t, Prompt, kKeys, 'Q');
  EXPECT_EQ(ran, "ABAB");
  EXPECT_EQ(t.console.text, "=>A\r\n=>X\r\n=>B\r\n=>A\r\n=>B\r\n");
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST(Menu, TheClosingKeyAloneEndsIt) {
  test::TestProgram t;
  ran.clear();
  t.keyboard.Type("q");
  RunMenu(*t, Prompt, kKeys, 'Q');
  EXPECT_EQ(ran, "");
  EXPECT_EQ(t.console.text, "=>Q\r\n");
}

TEST(Menu, AnOperationEndedOnTheClosingKeyEndsIt) {
  test::TestProgram t;
  ran.clear();
  t.keyboard.Type("cxcq");  // x ends the first C, q (upper-cased: Q) the second
  RunMenu(*t, Prompt, kKeys, 'Q');
  EXPECT_EQ(ran, "CC");
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST(Menu, AnExtendedKeyIsNoCommandWhateverItsScanCodeSpells) {
  test::TestProgram t;
  ran.clear();
  // PgDn (Q), F7 (A), F8 (B) and F9 (C): none runs a row.
  for (uint8_t scan : {0x51, 0x41, 0x42, 0x43}) t.keyboard.TypeExtended(scan);
  t.keyboard.Type("c");
  t.keyboard.TypeExtended(0x51);  // PgDn ends C's own wait: not the closing key
  t.keyboard.Type("q");
  RunMenu(*t, Prompt, kKeys, 'Q');
  EXPECT_EQ(ran, "C");
  EXPECT_EQ(t.console.text, "=>\r\n=>\r\n=>\r\n=>\r\n=>C\r\n=>Q\r\n");
}

}  // namespace
}  // namespace dz
