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
      {"name \xe2\x80\xae"
       "Ana",
       "name <U+202E>Ana"},  // a right-to-left override
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.in), c.out) << c.in;
}

// What outputs show of outside text: a byte that is no UTF-8 is U+FFFD, each
// bidirectional control is written out; letters of any script, and the
// controls that only steer a terminal, stay.
TEST(VisibleText, ShowsBadBytesAsReplacementAndWritesOutBidiControls) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Kova\xc4\x8d Ana", "Kova\xc4\x8d Ana"},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
       "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},  // Hebrew letters stay
      {"r\xffx.KEX", "r\xef\xbf\xbdx.KEX"},
      {"cut \xc5", "cut \xef\xbf\xbd"},
      {"overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
      {"a\xe2\x80\xaa"
       "b\xe2\x80\xab"
       "c\xe2\x80\xac"
       "d\xe2\x80\xad"
       "e\xe2\x80\xae"
       "f",
       "a<U+202A>b<U+202B>c<U+202C>d<U+202D>e<U+202E>f"},
      {"\xe2\x81\xa6"
       "1\xe2\x81\xa7"
       "2\xe2\x81\xa8"
       "3\xe2\x81\xa9",
       "<U+2066>1<U+2067>2<U+2068>3<U+2069>"},
      {"\xe2\x80\x8e"
       "m\xe2\x80\x8f"
       "n\xd8\x9c",
       "<U+200E>m<U+200F>n<U+061C>"},
      {"\xe2\x80\x8d\xe2\x80\xaf", "\xe2\x80\x8d\xe2\x80\xaf"},  // U+200D, U+202F: no bidi controls
      {"tab\t", "tab\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.in), c.out) << c.in;
  EXPECT_EQ(ValidUtf8("r\xff\xe2\x80\xaex"), "r\xef\xbf\xbd\xe2\x80\xaex");
}

}  // namespace
}  // namespace dz
