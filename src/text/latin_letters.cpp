#include "text/latin_letters.h"

#include <cctype>
#include <optional>

#include "text/utf8.h"

namespace dz {
namespace {

constexpr char32_t kFirst = 0x00C0, kLast = 0x017F;

// The base letter of each code point from U+00C0 to U+017F, in rows of 16;
// '-' where there is none (the signs × and ÷).
constexpr char kBase[] =
    "AAAAAAACEEEEIIII"
    "DNOOOOO-OUUUUYTs"
    "aaaaaaaceeeeiiii"
    "dnooooo-ouuuuyty"
    "AaAaAaCcCcCcCcDd"  // U+0100
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

// The combining mark each one decomposes into, in the same rows; a blank
// where it decomposes into none (Đ, Ł, Ø, Æ, ß: letters of their own).
constexpr char kMark[] =
    "`'^~:o ,`'^:`'^:"
    " ~`'^~:  `'^:'  "
    "`'^~:o ,`'^:`'^:"
    " ~`'^~:  `'^:' :"
    "--uu;;''^^..vvvv"  // U+0100
    "  --uu..;;vv^^uu"
    "..,,^^  ~~--uu;;"
    ".   ^^,, '',,vv "
    "   '',,vv   --uu"
    "\"\"  '',,vv''^^,,"
    "vv,,vv  ~~--uuoo"
    "\"\";;^^^^:''..vv ";

static_assert(sizeof kBase == kLast - kFirst + 2 && sizeof kMark == sizeof kBase);

// The combining mark of a code of kMark.
char32_t MarkOf(char code) {
  switch (code) {
    case '`':
      return 0x0300;
    case '\'':
      return 0x0301;
    case '^':
      return 0x0302;
    case '~':
      return 0x0303;
    case '-':
      return 0x0304;
    case 'u':
      return 0x0306;
    case '.':
      return 0x0307;
    case ':':
      return 0x0308;
    case 'o':
      return 0x030A;
    case '"':
      return 0x030B;
    case 'v':
      return 0x030C;
    case ',':
      return 0x0327;
    case ';':
      return 0x0328;
    default:
      return 0;
  }
}

bool IsCombiningMark(char32_t c) {
  return c >= 0x0300 && c <= 0x036F;
}

// The letter that `base` followed by `mark` composes into, if one of the table does.
std::optional<char32_t> Composed(char32_t base, char32_t mark) {
  if (base >= 0x80) return std::nullopt;
  for (char32_t c = kFirst; c <= kLast; ++c) {
    const size_t i = c - kFirst;
    if (static_cast<char32_t>(kBase[i]) == base && MarkOf(kMark[i]) == mark) return c;
  }
  return std::nullopt;
}

}  // namespace

char32_t BaseLetter(char32_t c) {
  if (c < kFirst || c > kLast || kBase[c - kFirst] == '-') return c;
  return static_cast<char32_t>(kBase[c - kFirst]);
}

std::string ToNfc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The last character written and where it begins in `out`, while it may
  // still take a mark.
  char32_t open = 0;  // 0: none
  size_t openAt = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t from = at;
    const std::optional<char32_t> c = DecodeUtf8(text, at);
    if (!c) {
      out += text[at++];
      open = 0;
      continue;
    }
    if (open != 0 && IsCombiningMark(*c)) {
      if (const std::optional<char32_t> one = Composed(open, *c)) {
        out.resize(openAt);
        AppendUtf8(out, *one);
        open = *one;
        continue;
      }
    }
    openAt = out.size();
    out.append(text.substr(from, at - from));
    open = *c;
  }
  return out;
}

std::string FoldedName(std::string_view text) {
  const std::string nfc = ToNfc(text);
  std::string out;
  for (size_t at = 0; at < nfc.size();) {
    const std::optional<char32_t> c = DecodeUtf8(nfc, at);
    if (!c) {
      out += nfc[at++];
      continue;
    }
    if (*c == ' ' || *c == '\t' || *c == 0xA0 || IsCombiningMark(*c)) continue;
    const char32_t base = BaseLetter(*c);
    if (base < 0x80) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(base)));
    } else {
      AppendUtf8(out, base);
    }
  }
  return out;
}

}  // namespace dz
