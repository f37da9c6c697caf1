#include <gtest/gtest.h>

#include <string_view>

#include "text/utf8.h"

namespace dz {
namespace {

struct DecodeCase {
  std::string_view text;
  std::optional<char32_t> code;  // nullopt: refused, `at` stays
};

TEST(DecodeUtf8, TakesWholeCharactersAndRefusesTheRest) {
  const DecodeCase cases[] = {
      {"A", U'A'},
      {"\xC4\x8D", U'\u010D'},      // č
      {"\xE2\x96\x91", U'\u2591'},  // three bytes
      {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"\xC0\xAF", std::nullopt},          // overlong '/'
      {"\xE0\x80\xAF", std::nullopt},      // overlong in three bytes
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", std::nullopt},  // no lead byte
      {"\xE2\x96", std::nullopt},          // cut short
      {"\xC4"
       "A",
       std::nullopt},          // no continuation byte
      {"\x8D", std::nullopt},  // a stray continuation byte
  };
  for (const auto& c : cases) {
    size_t at = 0;
    EXPECT_EQ(DecodeUtf8(c.text, at), c.code) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(at, c.code ? c.text.size() : 0u);
  }
}

TEST(Utf8SequenceLength, CountsTheBytesALeadAnnounces) {
  EXPECT_EQ(Utf8SequenceLength('x'), 1);
  EXPECT_EQ(Utf8SequenceLength(0xC4), 2);
  EXPECT_EQ(Utf8SequenceLength(0xE2), 3);
  EXPECT_EQ(Utf8SequenceLength(0xF0), 4);
  EXPECT_EQ(Utf8SequenceLength(0x8D), 0);
  EXPECT_EQ(Utf8SequenceLength(0xC1), 0);
  EXPECT_EQ(Utf8SequenceLength(0xF5), 0);
}

TEST(PrintableText, ReplacesWhatCouldSteerTheTerminal) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-\xc4\x90uro_\xc5\xbdi\xc4\x87-if00",
       "/dev/serial/by-id/usb-\xc4\x90uro_\xc5\xbdi\xc4\x87-if00"},
      {"a\x1b]0;title\x07"
       "b",
       "a?]0;title?b"},         // OSC with BEL
      {"a\x1b[2Jb", "a?[2Jb"},  // clear screen
      {"tab\there\r\n", "tab?here??"},
      {"del\x7f", "del?"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 ?2J"},  // U+009B, the 8-bit CSI as UTF-8
      {"raw \x9b"
       "2J",
       "raw ?2J"},            // a lone 8-bit CSI byte
      {"cut \xc5", "cut ?"},  // a character cut short
      {"overlong \xc0\xaf", "overlong ??"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dz
