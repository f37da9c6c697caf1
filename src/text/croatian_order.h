// The order of names in every list the register prints: the Croatian
// alphabet, A B C Č Ć D Dž Đ E F G H I J K L Lj M N Nj O P R S Š T U V Z Ž
// (Q, W, X and Y where the English alphabet has them, digits before the
// letters).  Letters decide first; a tie is broken by other diacritics (é
// after e), then by case (lower before upper), then by the blanks and signs
// and the bytes themselves, so no two different names compare equal.  Plain
// code, the same on every system, whatever the locale.
#pragma once
#include <string_view>

namespace dz {

// Negative when `a` comes before `b`, 0 for the same bytes, else positive.
// Names are compared in NFC, so a decomposed name sorts with its composed twin.
int CompareCroatian(std::string_view a, std::string_view b);

inline bool CroatianLess(std::string_view a, std::string_view b) {
  return CompareCroatian(a, b) < 0;
}

}  // namespace dz
