#include "input/key_reader.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace dz {
namespace {

TEST(ReadKey, UpperCasesLettersOnlyAndTakesExtendedKeysWhole) {
  test::TestProgram t;
  t.keyboard.Type("q");
  EXPECT_TRUE(ReadKey(*t).Is('Q'));
  t.keyboard.Type("\x9a");  // a byte above 127 is no letter a..z
  EXPECT_TRUE(ReadKey(*t).Is(0x9a));
  t.keyboard.TypeExtended(0x50);  // Down arrow: its scan code spells P
  t.keyboard.Type("d");
  const Key down = ReadKey(*t);
  EXPECT_TRUE(down.extended);
  EXPECT_EQ(down.code, 0x50);
  EXPECT_FALSE(down.Is('P'));
  EXPECT_TRUE(ReadKey(*t).Is('D')) << "the scan code went with its key";
  EXPECT_TRUE(t.console.text.empty()) << "no echo";
}

TEST(EchoKey, EchoesNoExtendedKeyNorControlKey) {
  test::TestProgram t;
  EchoKey(*t, {'H', true});  // Up
  EchoKey(*t, {27, false});
  EchoKey(*t, {'h', false});
  EXPECT_EQ(t.console.text, "\r\n\r\nh\r\n");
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
    const HexKeys h = ReadHexByte(*t);
    EXPECT_EQ(h.value, c.value) << c.keys;
    EXPECT_FALSE(h.extended) << c.keys;
    std::string echoed = c.keys;
    for (char& ch : echoed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(t.console.text, echoed) << "each key is echoed upper-cased";
  }
}

TEST(ReadHexByte, EchoesNoControlKeyAndMarksAnExtendedOne) {
  // Bell, form feed, DEL, F11 (scan code 0x85, a C1 control as a byte): the
  // value still follows the digit rule, but the terminal gets none of them.
  test::TestProgram t;
  t.keyboard.Type("\x07\x0c");
  EXPECT_FALSE(ReadHexByte(*t).extended);
  t.keyboard.Type("\x7f");
  t.keyboard.TypeExtended(0x85);
  EXPECT_TRUE(ReadHexByte(*t).extended);
  t.keyboard.TypeExtended(0x44);  // F10 spells D
  t.keyboard.Type("0");
  EXPECT_TRUE(ReadHexByte(*t).extended);
  t.keyboard.Type(
      "\x1b"
      "a");
  EXPECT_EQ(ReadHexByte(*t).value, (27 - 48) * 16 + 10);
  EXPECT_EQ(t.console.text, "0A");
}

}  // namespace
}  // namespace dz
