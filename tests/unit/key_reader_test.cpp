#include "input/key_reader.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace dz {
namespace {

TEST(ReadKeyUpper, UpperCasesLettersOnlyAndFoldsExtendedKeys) {
  test::TestProgram t;
  t.keyboard.Type("q");
  ReadKeyUpper(*t);
  EXPECT_EQ(t->shell.LastKey, 'Q');
  t.keyboard.Type("\x9a");  // a byte above 127 is no letter a..z
  ReadKeyUpper(*t);
  EXPECT_EQ(t->shell.LastKey, 0x9a);
  t.keyboard.TypeExtended(0x50);  // Down arrow
  ReadKeyUpper(*t);
  EXPECT_EQ(t->shell.LastKey, 'P');
  EXPECT_TRUE(t.console.text.empty()) << "no echo";
}

TEST(ReadTypedKeyUpper, TellsAnExtendedKeyFromTheCharacterItsScanCodeSpells) {
  test::TestProgram t;
  t.keyboard.Type("d");
  EXPECT_TRUE(ReadTypedKeyUpper(*t));
  EXPECT_EQ(t->shell.LastKey, 'D');
  t.keyboard.TypeExtended(0x44);  // F10
  EXPECT_FALSE(ReadTypedKeyUpper(*t));
  EXPECT_EQ(t->shell.LastKey, 'D');
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST(ReadHexByte, FollowsTheDigitRuleInSigned16Bits) {
  struct Case {
    const char* keys;
    int16_t value;
  } const cases[] = {{"3F", 63},  {"ab", 171},  {"00", 0},   {"ff", 255},
                     {"G0", 256}, {"  ", -272}, {"9A", 154}, {"A9", 169}};
  for (const Case& c : cases) {
    test::TestProgram t;
    t.keyboard.Type(c.keys);
    EXPECT_EQ(ReadHexByte(*t), c.value) << c.keys;
    std::string echoed = c.keys;
    for (char& ch : echoed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(t.console.text, echoed) << "each key is echoed upper-cased";
  }
}

TEST(ReadHexByte, EchoesNoControlKey) {
  // Bell, form feed, DEL, F11 (scan code 0x85, a C1 control as a byte): the
  // value still follows the digit rule, but the terminal gets none of them.
  test::TestProgram t;
  t.keyboard.Type("\x07\x0c");
  ReadHexByte(*t);
  t.keyboard.Type("\x7f");
  t.keyboard.TypeExtended(0x85);
  ReadHexByte(*t);
  t.keyboard.Type(
      "\x1b"
      "a");
  EXPECT_EQ(ReadHexByte(*t), (27 - 48) * 16 + 10);
  EXPECT_EQ(t.console.text, "A");
}

}  // namespace
}  // namespace dz
