#include "input/line_input.h"

#include <limits>

#include "input/input_texts.h"
#include "text/utf8.h"

namespace dz {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A whole UTF-8 sequence that is a character the terminal shows: no overlong
// form, no surrogate, nothing beyond U+10FFFF, and no C1 control (U+0080 to
// U+009F, which a terminal may take as the start of a control sequence).
bool IsShownCharacter(std::string_view s) {
  size_t at = 0;
  const std::optional<char32_t> c = DecodeUtf8(s, at);
  return c && at == s.size() && *c > 0x9F;
}

}  // namespace

std::string ReadLineText(Program& p, size_t maxLength) {
  // Characters are counted as the terminal shows them (UTF-8 sequences count
  // once), so a name of 16 letters with č or ž fits its 16 places.  A
  // character is kept and echoed only once it is whole and shown as text, so
  // no stray byte of a broken sequence reaches the terminal or the line.
  std::string line;
  size_t characters = 0;
  std::string partial;  // a UTF-8 character still missing continuation bytes
  int missing = 0;
  auto add = [&](std::string_view character) {
    if (characters >= maxLength) return;  // beyond the maximum: discarded
    line.append(character);
    ++characters;
    p.console().Write(character);
  };
  for (;;) {
    const uint8_t key = p.svc.keyboard.WaitKey();
    if (key == kEnter || key == kLineFeed) break;
    if (key == 0) {  // an extended key: its scan code follows and is no text
      p.svc.keyboard.WaitKey();
      continue;
    }
    if (key == kBackspace || key == kDelete) {
      if (missing > 0) {  // the unfinished character goes; nothing of it was shown
        partial.clear();
        missing = 0;
        continue;
      }
      if (line.empty()) continue;
      while (!line.empty() && IsUtf8Continuation(static_cast<uint8_t>(line.back())))
        line.pop_back();
      if (!line.empty()) line.pop_back();
      --characters;
      p.console().Write("\b \b");
      continue;
    }
    if (key < 0x20) continue;  // other control keys are no text
    if (IsUtf8Continuation(key)) {
      if (missing == 0) continue;  // belongs to no character
      partial.push_back(static_cast<char>(key));
      if (--missing == 0) {
        if (IsShownCharacter(partial)) add(partial);
        partial.clear();
      }
      continue;
    }
    partial.clear();  // a character cut short by this key is dropped
    missing = 0;
    if (key < 0x80) {
      add(std::string(1, static_cast<char>(key)));
      continue;
    }
    missing = Utf8SequenceLength(key) - 1;
    if (missing > 0) {
      partial.push_back(static_cast<char>(key));
    } else {
      missing = 0;
    }
  }
  p.console().WriteLine();
  return line;
}

std::optional<int32_t> ParseNumberLine(std::string_view line, bool* blank) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (blank) *blank = i == line.size();
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const size_t firstDigit = i;
  int64_t value = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    value = value * 10 + (line[i++] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (i == firstDigit) return std::nullopt;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ReadLineNumber(Program& p) {
  for (;;) {
    const std::string line = ReadLineText(p, 80);
    bool blank = false;
    const std::optional<int32_t> number = ParseNumberLine(line, &blank);
    if (blank) continue;  // blanks and empty lines before the number are skipped
    if (!number) {
      p.console().WriteLine(input_texts::kQuoteOpen + line + input_texts::kIsNoNumber);
    }
    return number;
  }
}

}  // namespace dz
