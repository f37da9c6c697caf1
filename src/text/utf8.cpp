/*
 * Decodes and encodes single UTF-8 characters and, on top of that, rewrites whole strings for
 * display. DecodeUtf8 moves the caller's position only on success, so a loop over text must step
 * past a bad byte itself, as Shown does. Shown is the one loop behind ValidUtf8, VisibleText and
 * PrintableText, which differ only in the ShownForm they pass.
 */
#include "text/utf8.h"

namespace dz {

int Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& at) {
  if (at >= s.size()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(s[at]);
  const int length = Utf8SequenceLength(lead);
  // Checking the length here keeps the reads of the continuation bytes below inside `s`.
  if (length == 0 || at + static_cast<size_t>(length) > s.size()) return std::nullopt;
  if (length == 1) {
    ++at;
    return lead;
  }
  // Keeps the lead's payload bits: for length 2 the mask is 0x1F, for 3 it is 0x0F, for 4 it is
  // 0x07.
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    if (!IsUtf8Continuation(b)) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // Indexed by length, the least code point that needs that many bytes: E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += static_cast<size_t>(length);
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+010C gives 0xC0 | 4 and 0x80 | 0x0C, the bytes C4 8C.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// The controls that reorder the text around them: embeddings and overrides
// (U+202A-U+202E), isolates (U+2066-U+2069), the marks U+200E, U+200F and the
// Arabic letter mark U+061C.  A name holding one could make "Horvat" read as
// "tavroH", or move a dose into another wearer's column.
bool IsBidiControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C;
}

struct ShownForm {
  const char* invalid;  // for each byte that is no part of valid UTF-8
  bool controlsAsMark;  // C0, DEL and C1 controls as '?'
  bool bidiEscaped;     // a bidirectional control as <U+202E>
};

std::string Shown(std::string_view s, const ShownForm& form) {
  std::string out;
  out.reserve(s.size());
  for (size_t at = 0; at < s.size();) {
    const size_t from = at;
    const std::optional<char32_t> c = DecodeUtf8(s, at);
    if (!c) {
      out += form.invalid;
      // Steps one byte, not the announced length, so a valid character right after a broken lead
      // still survives.
      ++at;
    } else if (form.controlsAsMark && (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))) {
      out += '?';
    } else if (form.bidiEscaped && IsBidiControl(*c)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "<U+";
      // Four digits are enough because every code IsBidiControl accepts is below 0x10000; U+061C
      // keeps its leading zero.
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(*c >> shift) & 0xF];
      out += '>';
    } else {
      out.append(s.substr(from, at - from));
    }
  }
  return out;
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string ValidUtf8(std::string_view s) {
  return Shown(s, {kReplacement, false, false});
}

std::string VisibleText(std::string_view s) {
  return Shown(s, {kReplacement, false, true});
}

std::string PrintableText(std::string_view s) {
  return Shown(s, {"?", true, true});
}

std::string PrintableLines(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    // The '\n' is left out of the piece, since PrintableText would turn it into '?'.
    out += PrintableText(text.substr(start, end - start));
    if (!last) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace dz
