// The Latin letters that names are written in (Latin-1 and Latin Extended-A,
// which hold every letter of code page 852): each one's base letter and the
// combining mark it decomposes into.  From them, names in Unicode NFC, and
// names compared as people mean them: without diacritics, case or blanks.
#pragma once
#include <string>
#include <string_view>

namespace dz {

// `text` in Unicode NFC as far as these letters go: a base letter followed by
// the combining mark of one of them becomes that letter ("C" U+030C is "Č").
// Everything else is kept as it is, bytes that are no UTF-8 included.
std::string ToNfc(std::string_view text);

// The base letter of `c` ('Č' is 'C', 'đ' is 'd'); `c` itself when it has none.
char32_t BaseLetter(char32_t c);

// A name as it reads whatever way it was typed: NFC, base letters in lower
// case, without blanks or combining marks ("Čačić  Đuro" and "Cacic Duro"
// are both "cacicduro").
std::string FoldedName(std::string_view text);

}  // namespace dz
