// Fuzz target: ReadLineText and ReadLineNumber on any keys an operator (or a
// script on standard input) could type.  Whatever comes, the text kept never
// exceeds its room and holds no control byte, the screen shows exactly what
// was kept, a number is the number of its line and a line that is none is
// reported in words.  When the keys run out the operator types "\r0\r", so
// every line ends.
//
// Input: byte 0 picks the call (bit 0: ReadLineNumber) and byte 1 the room of
// ReadLineText (0 to 32 characters); the rest are the keys.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "input/line_input.h"
#include "support/fakes.h"

namespace dz::test {
namespace {

constexpr size_t kHeader = 2;
constexpr int kMaxRoom = 32;
constexpr int kNumberRoom = 80;      // ReadLineNumber reads lines of up to 80 characters
constexpr int kTypingAfterEnd = 30;  // keys typed after the input ran out before we call it a hang

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "line input: %s\n", what);
  std::abort();
}

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

size_t Characters(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += !IsContinuation(static_cast<uint8_t>(c));
  return n;
}

// What the terminal shows after the echo: "\b \b" takes back one character.
std::string Screen(std::string_view echo) {
  std::string shown;
  for (size_t i = 0; i < echo.size(); ++i) {
    if (echo.substr(i, 3) == "\b \b") {
      while (!shown.empty() && IsContinuation(static_cast<uint8_t>(shown.back()))) shown.pop_back();
      if (!shown.empty()) shown.pop_back();
      i += 2;
      continue;
    }
    shown.push_back(echo[i]);
  }
  return shown;
}

// The text kept: no more characters than its room, no control byte, and no
// piece of a character without its start.
void CheckKept(std::string_view line, size_t room) {
  Check(Characters(line) <= room, "more characters kept than there is room for");
  for (char c : line) {
    const uint8_t b = static_cast<uint8_t>(c);
    Check(b >= 0x20 && b != 0x7F, "a control byte was kept as text");
  }
  Check(line.empty() || !IsContinuation(static_cast<uint8_t>(line[0])),
        "the text starts inside a character");
}

// The number of a line by the standard library: blanks, an optional sign, digits.
std::optional<int32_t> NumberOf(std::string_view line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  if (line[i] == '+') {
    ++i;
    if (i == line.size() || line[i] < '0' || line[i] > '9') return std::nullopt;
  }
  int32_t value = 0;
  const auto r = std::from_chars(line.data() + i, line.data() + line.size(), value);
  if (r.ec != std::errc()) return std::nullopt;
  return value;
}

void Run(const uint8_t* data, size_t size) {
  if (size < kHeader) return;
  const bool number = data[0] & 1;
  const size_t room = data[1] % (kMaxRoom + 1);
  auto t = std::make_unique<TestProgram>();
  for (size_t i = kHeader; i < size; ++i) t->keyboard.keys.push_back(data[i]);
  int typedAfterEnd = 0;
  t->keyboard.onEmpty = [&typedAfterEnd] {
    static constexpr char kTyping[] = "\r0\r";
    Check(typedAfterEnd < kTypingAfterEnd, "the line never ends: hang");
    return static_cast<uint8_t>(kTyping[typedAfterEnd++ % 3]);
  };
  const std::string& echo = t->console.text;

  if (!number) {
    const std::string line = ReadLineText(**t, room);
    CheckKept(line, room);
    Check(Screen(echo) == line + "\r\n", "the screen does not show the text kept");
    return;
  }

  const std::optional<int32_t> value = ReadLineNumber(**t);
  // The screen: blank lines, then the line of the number, then (when it is no
  // number) the line that says so.
  const std::string shown = Screen(echo);
  std::string_view rest = shown;
  std::string_view last;
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    Check(end != std::string_view::npos, "a line on the screen did not end");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      Check(last.empty(), "a line after the number");
      continue;
    }
    if (!last.empty()) {
      Check(!value, "a second line although the number was read");
      Check(line == "  \"" + std::string(last) + "\" nije broj", "no number, but no words for it");
      Check(rest.empty(), "more after the words");
      break;
    }
    last = line;
    CheckKept(last, kNumberRoom);
  }
  Check(!last.empty(), "ReadLineNumber returned on blank lines only");
  Check(value == NumberOf(last), "the number is not the number of its line");
  if (!value) Check(shown.find("nije broj") != std::string::npos, "no number, but no words for it");
}

}  // namespace
}  // namespace dz::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dz::test::Run(data, size);
  return 0;
}
