// UTF-8 of the terminal and the window's text input: the length a lead byte
// announces and the decoding of one character, strict (no overlong form, no
// surrogate, nothing beyond U+10FFFF).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz {

// A byte that continues a character (10xxxxxx).
inline bool IsUtf8Continuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Bytes of the character a lead byte starts: 1 for ASCII, 2 to 4 for a lead
// byte, 0 for a byte that starts no character (a continuation byte, 0xC0,
// 0xC1, 0xF5 to 0xFF).
int Utf8SequenceLength(uint8_t lead);

// Decodes the character at `at` and moves `at` past it.  A malformed,
// overlong, surrogate or cut-short sequence gives nullopt and leaves `at`.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& at);

// Appends `c` (at most U+10FFFF, no surrogate) to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// `s` with each byte that is no part of a valid UTF-8 character as U+FFFD.
std::string ValidUtf8(std::string_view s);
// Text from outside the program (a file's name, a wearer's name from the
// archive or the command line) as every text, CSV and HTML output shows it:
// ValidUtf8, and each bidirectional control (U+202A-U+202E, U+2066-U+2069,
// U+200E, U+200F, U+061C) written out as "<U+202E>", so that no name can
// reorder what stands around it.  Other text stays as it is.
std::string VisibleText(std::string_view s);
// `s` (a path, a device name) as it may reach a terminal: every control
// character (below 0x20, 0x7F and the C1 controls U+0080 to U+009F) and
// every byte that is no part of a valid UTF-8 character becomes '?', so no
// name can steer the terminal, and a bidirectional control is written out
// as VisibleText writes it.  Other text stays as it is.
std::string PrintableText(std::string_view s);
// PrintableText of each line of `text`, the line ends kept.
std::string PrintableLines(std::string_view text);

}  // namespace dz
