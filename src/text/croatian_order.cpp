#include "text/croatian_order.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "text/latin_letters.h"
#include "text/utf8.h"

namespace dz {
namespace {

// The letters of the alphabet in order, lower case; a digraph is one letter.
constexpr std::u32string_view kAlphabet[] = {
    U"a", U"b", U"c", U"č", U"ć",  U"d", U"dž", U"đ",  U"e", U"f", U"g", U"h",
    U"i", U"j", U"k", U"l", U"lj", U"m", U"n",  U"nj", U"o", U"p", U"q", U"r",
    U"s", U"š", U"t", U"u", U"v",  U"w", U"x",  U"y",  U"z", U"ž"};
constexpr uint32_t kDigits = 1;               // 0 to 9 weigh 1 to 10
constexpr uint32_t kLetters = kDigits + 10;   // the alphabet's first letter
constexpr uint32_t kOthers = kLetters + 100;  // other characters, by code point

// The four levels of a name's weight, compared one after the other.
struct Weights {
  std::vector<uint32_t> letters, accents, cases;
};

char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x0178) return 0x00FF;  // Ÿ, whose small letter is in Latin-1
  // Latin Extended-A pairs an upper-case letter with the lower-case one after it.
  if (c >= 0x0100 && c <= 0x017F && BaseLetter(c) != c) {
    const bool upper = BaseLetter(c) < 'a';
    return upper ? c + 1 : c;
  }
  return c;
}

bool IsUpper(char32_t c) {
  return Lower(c) != c;
}

// The three single-character digraphs (Ǆ ǅ ǆ, Ǉ ǈ ǉ, Ǌ ǋ ǌ) as two letters.
std::u32string Spelled(char32_t c) {
  if (c >= 0x01C4 && c <= 0x01C6) return {c == 0x01C6 ? U'd' : U'D', c == 0x01C4 ? U'Ž' : U'ž'};
  if (c >= 0x01C7 && c <= 0x01C9) return {c == 0x01C9 ? U'l' : U'L', c == 0x01C7 ? U'J' : U'j'};
  if (c >= 0x01CA && c <= 0x01CC) return {c == 0x01CC ? U'n' : U'N', c == 0x01CA ? U'J' : U'j'};
  return {c};
}

std::u32string CodePoints(std::string_view text) {
  const std::string nfc = ToNfc(text);
  std::u32string out;
  for (size_t at = 0; at < nfc.size();) {
    const std::optional<char32_t> c = DecodeUtf8(nfc, at);
    if (c) {
      out += Spelled(*c);
    } else {
      out += static_cast<char32_t>(0x110000 + static_cast<uint8_t>(nfc[at++]));
    }
  }
  return out;
}

// The rank of the alphabet's letter at `at` of `lower` and its length (2 for
// a digraph), or none.
std::optional<std::pair<uint32_t, size_t>> Letter(const std::u32string& lower, size_t at) {
  std::optional<std::pair<uint32_t, size_t>> found;
  for (uint32_t rank = 0; rank < std::size(kAlphabet); ++rank) {
    const std::u32string_view l = kAlphabet[rank];
    if (lower.compare(at, l.size(), l) == 0 && (!found || l.size() > found->second))
      found = std::pair{kLetters + rank, l.size()};
  }
  return found;
}

Weights WeightsOf(std::string_view text) {
  const std::u32string raw = CodePoints(text);
  std::u32string lower;
  for (char32_t c : raw) lower += Lower(c);
  Weights w;
  for (size_t at = 0; at < raw.size();) {
    const char32_t c = lower[at];
    uint32_t cases = IsUpper(raw[at]) ? 1 : 0;
    if (c >= '0' && c <= '9') {
      w.letters.push_back(kDigits + (c - '0'));
      w.accents.push_back(0);
      w.cases.push_back(0);
      ++at;
      continue;
    }
    if (const auto letter = Letter(lower, at)) {
      if (letter->second == 2) cases = cases * 2 + (IsUpper(raw[at + 1]) ? 1 : 0);
      w.letters.push_back(letter->first);
      w.accents.push_back(0);
      w.cases.push_back(cases);
      at += letter->second;
      continue;
    }
    // A letter with a diacritic the alphabet does not have (é, ü, ł): its
    // base letter first, the diacritic after.
    const char32_t base = BaseLetter(c);
    if (base != c) {
      const std::u32string one(1, Lower(base));
      if (const auto letter = Letter(one, 0)) {
        w.letters.push_back(letter->first);
        w.accents.push_back(c);
        w.cases.push_back(cases);
        ++at;
        continue;
      }
    }
    // Blanks, signs and combining marks weigh nothing here; the bytes decide last.
    const bool ignorable = c < 0xC0 || (c >= 0x0300 && c <= 0x036F) || c == 0xD7 || c == 0xF7;
    if (!ignorable) {
      w.letters.push_back(kOthers + c);
      w.accents.push_back(0);
      w.cases.push_back(cases);
    }
    ++at;
  }
  return w;
}

int Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

int CompareCroatian(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  const Weights wa = WeightsOf(a), wb = WeightsOf(b);
  if (int c = Compare(wa.letters, wb.letters)) return c;
  if (int c = Compare(wa.accents, wb.accents)) return c;
  if (int c = Compare(wa.cases, wb.cases)) return c;
  const std::string na = ToNfc(a), nb = ToNfc(b);
  if (na != nb) return na < nb ? -1 : 1;
  return a < b ? -1 : 1;
}

}  // namespace dz
