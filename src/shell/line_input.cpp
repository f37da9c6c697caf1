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

}  // namespace

std::string ReadLineText(Program& p, size_t maxLength) {
  // Characters are counted as the terminal shows them (UTF-8 sequences count
  // once), so a name of 16 letters with č or ž fits its 16 places.
  std::string line;
  size_t characters = 0;
  bool droppingCharacter = false;  // the rest of a character beyond the maximum
  for (;;) {
    const uint8_t key = p.svc.keyboard.WaitKey();
    if (key == kEnter || key == kLineFeed) break;
    if (key == 0) {  // an extended key: its scan code follows and is no text
      p.svc.keyboard.WaitKey();
      continue;
    }
    if (key == kBackspace || key == kDelete) {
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
      if (!droppingCharacter && !line.empty()) {
        line.push_back(static_cast<char>(key));
        p.console().Write(std::string(1, static_cast<char>(key)));
      }
      continue;
    }
    droppingCharacter = characters >= maxLength;
    if (droppingCharacter) continue;
    line.push_back(static_cast<char>(key));
    ++characters;
    p.console().Write(std::string(1, static_cast<char>(key)));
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
