/*
 * Types raw bytes into a fake keyboard and checks the line or number read back, along with the
 * echo on a fake console. ReadLineText is tested for editing, for its limit in characters and for
 * dropping bytes that form no printable UTF-8 character. ParseNumberLine is tested on finished
 * strings, ReadLineNumber on typed lines.
 */
#include "input/line_input.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace dz {
namespace {

TEST(ReadLineText, EditsWithBackspaceAndKeepsAtMostTheMaximum) {
  test::TestProgram t;
  // \b removes x and \x7f removes b, so a, c and d remain. The literal is split because c and d
  // are hex digits and would extend the \x7f escape.
  t.keyboard.Type(
      "abx\b\x7f"
      "cd\r");
  EXPECT_EQ(ReadLineText(*t, 16), "acd");
  t.keyboard.Type("12345678901234567890\r");
  EXPECT_EQ(ReadLineText(*t, 16), "1234567890123456");
}

TEST(ReadLineText, CountsUtf8CharactersOnceAndErasesThemWhole) {
  test::TestProgram t;
  t.keyboard.Type(
      "\xc5\xbe"
      "aba\xc4\x8d\b\r");  // ž a b a č, Backspace
  EXPECT_EQ(ReadLineText(*t, 16),
            "\xc5\xbe"
            "aba");
  // The limit counts characters, not bytes: two of the three ž fit, which makes four bytes.
  t.keyboard.Type("\xc5\xbe\xc5\xbe\xc5\xbe\r");
  EXPECT_EQ(ReadLineText(*t, 2), "\xc5\xbe\xc5\xbe");
}

TEST(ReadLineText, IgnoresExtendedKeysAndControlKeys) {
  test::TestProgram t;
  t.keyboard.Type("a");
  // 0x48 is also the letter H, so a scan code taken as text would give "aHb".
  t.keyboard.TypeExtended(0x48);
  t.keyboard.Type(
      "\x0b"
      "b\n");
  EXPECT_EQ(ReadLineText(*t, 16), "ab");
}

TEST(ReadLineText, KeepsAndEchoesOnlyWholeCharactersTheTerminalShowsAsText) {
  struct Case {
    const char* typed;
    const char* line;  // also exactly what is echoed
  } const cases[] = {
      {"A\x9b\x9b"
       "B\r",
       "AB"},  // stray continuation bytes (0x9B: CSI as a byte)
      {"\xc2\x9b"
       "x\r",
       "x"},  // U+009B, the C1 control, in UTF-8
      {"\xc5"
       "x\xc5\xbe\r",
       "x\xc5\xbe"},  // a lead byte cut short, then ž
      {"\xc0\x9b\xe0\x80\x9b"
       "a\r",
       "a"},  // overlong forms of ESC
      {"\xed\xa0\x80\xf5\x80\x80\x80\xff"
       "b\r",
       "b"},  // surrogate, beyond U+10FFFF, 0xFF
      {"\xe2\x82\b"
       "c\r",
       "c"},  // Backspace takes the unfinished character
      {"\xe2\x82\xac\xf0\x9f\x98\x80\r", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // whole ones
  };
  // A fresh program for each row keeps the console down to the echo of one line.
  for (const Case& c : cases) {
    test::TestProgram t;
    t.keyboard.Type(c.typed);
    EXPECT_EQ(ReadLineText(*t, 16), c.line) << c.typed;
    // The echo must equal the line exactly, so a character may be echoed only once it is complete.
    // In the Backspace row E2 82 was never shown, hence nothing is erased on the screen either.
    EXPECT_EQ(t.console.text, std::string(c.line) + "\r\n") << c.typed;
  }
}

TEST(ReadLineText, ALongLineOfControlKeysAndTextKeepsItsMaximum) {
  test::TestProgram t;
  // Every control key but the line's own (Backspace, LF, CR), then a letter.
  std::string controls;
  // This leaves 28 of the 31 codes, ESC among them.
  for (char c = 1; c < 0x20; ++c)
    if (c != '\b' && c != '\n' && c != '\r') controls += c;
  std::string typed;
  // Each control key is followed by a letter. The first 16 letters fill the line and the other
  // 4984 must be dropped without ending it.
  for (int i = 0; i < 5000; ++i) typed += {controls[i % controls.size()], char('a' + i % 26)};
  typed += "\r";
  t.keyboard.Type(typed);
  const std::string line = ReadLineText(*t, 16);
  EXPECT_EQ(line.size(), 16u);
  for (char ch : t.console.text) EXPECT_TRUE(ch >= 0x20 || ch == '\r' || ch == '\n') << int(ch);
}

TEST(ParseNumberLine, TakesTheLeadingNumberOrNone) {
  struct Case {
    const char* line;
    std::optional<int32_t> value;
    bool blank;
  } const cases[] = {
      {"26214", 26214, false},
      {"   42  ", 42, false},
      {"-5", -5, false},
      {"+7", 7, false},
      {"12abc", 12, false},
      {"3 4", 3, false},
      {"", std::nullopt, true},
      {"   ", std::nullopt, true},
      {"abc", std::nullopt, false},
      {"-", std::nullopt, false},
      {"99999999999", std::nullopt, false},
      {"-2147483648", INT32_MIN, false},
  };
  for (const Case& c : cases) {
    bool blank = false;
    // A null result has two meanings, and blank tells them apart: true for an empty line or
    // spaces, false for text such as "abc" or a number too large for 32 bits.
    EXPECT_EQ(ParseNumberLine(c.line, &blank), c.value) << '"' << c.line << '"';
    EXPECT_EQ(blank, c.blank) << '"' << c.line << '"';
  }
}

TEST(ReadLineNumber, SkipsEmptyLinesAndReportsTextThatIsNoNumber) {
  test::TestProgram t;
  // The empty line and the one of three spaces are both passed over, and " 300 x" then gives 300.
  t.keyboard.Type("\r   \r 300 x\r");
  EXPECT_EQ(ReadLineNumber(*t), 300);
  t.console.Clear();
  t.keyboard.Type("abc\r");
  // Text without a number ends the call after one line, with a message, instead of waiting for
  // another.
  EXPECT_EQ(ReadLineNumber(*t), std::nullopt);
  EXPECT_NE(t.console.text.find("nije broj"), std::string::npos) << t.console.text;
}

}  // namespace
}  // namespace dz
