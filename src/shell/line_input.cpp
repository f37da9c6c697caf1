#include "shell/line_input.h"

#include <limits>

namespace dz {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;

bool IsContinuationByte(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The continuation bytes a UTF-8 lead byte announces; -1 for a byte that
// leads no character (a stray continuation byte, 0xC0, 0xC1, 0xF5..0xFF).
int ContinuationsOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// A whole UTF-8 sequence that is a character the terminal shows: no overlong
// form, no surrogate, nothing beyond U+10FFFF, and no C1 control (U+0080 to
// U+009F, which a terminal may take as the start of a control sequence).
bool IsShownCharacter(std::string_view s) {
  const auto lead = static_cast<uint8_t>(s[0]);
  char32_t c = lead & (0x7F >> s.size());
  for (size_t i = 1; i < s.size(); ++i) c = (c << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= kLeast[s.size()] && c > 0x9F && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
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
      while (!line.empty() && IsContinuationByte(static_cast<uint8_t>(line.back())))
        line.pop_back();
      if (!line.empty()) line.pop_back();
      --characters;
      p.console().Write("\b \b");
      continue;
    }
    if (key < 0x20) continue;  // other control keys are no text
    if (IsContinuationByte(key)) {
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
    missing = ContinuationsOf(key);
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
      p.console().WriteLine("  \"" + line + "\" nije broj");
    }
    return number;
  }
}

}  // namespace dz
