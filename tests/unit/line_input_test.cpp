/*
 * Runs typed keys through a fake keyboard into the line reader and checks the text or number that
 * results. Editing, the character limit and ignored keys are covered for ReadLineText. Number
 * parsing is checked first on plain strings and then on typed lines, where blank ones are skipped.
 */
#include "shell/line_input.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace dz {
namespace {

TEST(ReadLineText, EditsWithBackspaceAndKeepsAtMostTheMaximum) {
  test::TestProgram t;
  t.keyboard.Type(
      "abx\b\x7f"
      "cd\r");
  EXPECT_EQ(ReadLineText(*t, 16), "acd");
  // Twenty digits are typed and the last four are dropped, yet the CR after them still ends the
  // line.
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
  // Three characters of two bytes each against a limit of 2: four bytes come back, since bytes are
  // not what is counted.
  t.keyboard.Type("\xc5\xbe\xc5\xbe\xc5\xbe\r");
  EXPECT_EQ(ReadLineText(*t, 2), "\xc5\xbe\xc5\xbe");
}

TEST(ReadLineText, IgnoresExtendedKeysAndControlKeys) {
  test::TestProgram t;
  t.keyboard.Type("a");
  t.keyboard.TypeExtended(0x48);
  // LF ends the line just as CR does elsewhere.
  t.keyboard.Type(
      "\x0b"
      "b\n");
  EXPECT_EQ(ReadLineText(*t, 16), "ab");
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
    // Starting from false, a row that expects true shows that the function set it.
    bool blank = false;
    EXPECT_EQ(ParseNumberLine(c.line, &blank), c.value) << '"' << c.line << '"';
    EXPECT_EQ(blank, c.blank) << '"' << c.line << '"';
  }
}

TEST(ReadLineNumber, SkipsEmptyLinesAndReportsTextThatIsNoNumber) {
  test::TestProgram t;
  t.keyboard.Type("\r   \r 300 x\r");
  EXPECT_EQ(ReadLineNumber(*t), 300);
  // Cleared so that the search below sees only what "abc" caused.
  t.console.Clear();
  t.keyboard.Type("abc\r");
  EXPECT_EQ(ReadLineNumber(*t), std::nullopt);
  EXPECT_NE(t.console.text.find("nije broj"), std::string::npos) << t.console.text;
}

}  // namespace
}  // namespace dz
