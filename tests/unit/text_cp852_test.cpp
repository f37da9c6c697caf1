/*
 * Checks the conversion between UTF-8 and code page 852 in both directions. Utf8ToCp852 gives the
 * bytes, or nothing at all when any part of the text has no byte or is malformed. Cp852ToScreen
 * goes the other way and shows control bytes as question marks, so only the other bytes survive
 * the trip there and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/cp852.h"

namespace dz {
namespace {

TEST(Cp852, CroatianLettersRoundTrip) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  // Some literals are split after an escape because a following hex digit, such as the "a" after
  // \xD0, would be read as part of it.
  const Case cases[] = {
      {"č", "\x9F"},
      {"Č", "\xAC"},
      {"ć", "\x86"},
      {"Ć", "\x8F"},
      {"đ", "\xD0"},
      {"Đ", "\xD1"},
      {"š", "\xE7"},
      {"Š", "\xE6"},
      {"ž", "\xA7"},
      {"Ž", "\xA6"},
      {"Ivan Ćurić",
       "Ivan \x8F"
       "uri\x86"},
      {"Đurđa Šimić-Žic",
       "\xD1ur\xD0"
       "a \xE6imi\x86-\xA6ic"},
  };
  for (const auto& c : cases) {
    const auto bytes = Utf8ToCp852(c.utf8);
    ASSERT_TRUE(bytes.has_value()) << c.utf8;
    EXPECT_EQ(*bytes, c.bytes) << c.utf8;
    EXPECT_EQ(Cp852ToScreen(*bytes), c.utf8);
  }
}

TEST(Cp852, EveryUpperByteRoundTripsThroughUtf8) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string raw(1, static_cast<char>(b));
    const auto back = Utf8ToCp852(Cp852ToScreen(raw));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, raw) << b;
  }
}

TEST(Cp852, ControlBytesShowAsQuestionMarks) {
  // The length is given because the zero byte at index 1 would otherwise end the string after "A".
  const std::string raw(
      "A\x00"
      "B\x1b[2J\x7F\x1F\x20~",
      11);
  EXPECT_EQ(Cp852ToScreen(raw), "A?B?[2J?? ~");
}

TEST(Cp852, RefusesWhatHasNoByteAndMalformedText) {
  const char* refused[] = {
      "Ана",       // Cyrillic
      "Jürgen €",  // euro sign: no byte
      "ñ",         // not in the code page
      "日本",
      "a\tb",          // control characters are no part of a name
      "\xC3",          // cut sequence
      "\xC0\x80",      // overlong NUL
      "\xED\xA0\x80",  // surrogate
      "\xFF",
  };
  for (const char* text : refused) EXPECT_FALSE(Utf8ToCp852(text).has_value()) << text;
  // Empty text is a valid result, not a refusal.
  EXPECT_EQ(Utf8ToCp852(""), std::string());
}

}  // namespace
}  // namespace dz
