#include <gtest/gtest.h>

#include "text/latin_letters.h"

namespace dz {
namespace {

TEST(ToNfc, ComposesTheLettersOfNamesAndKeepsTheRest) {
  struct Case {
    const char* typed;
    const char* nfc;
  } const cases[] = {
      {"C\u030Ca\u010Di\u0107 \u0110uro", "Čačić Đuro"},  // C + caron, č composed already
      {"S\u030Cimic\u0301 Z\u030Carko", "Šimić Žarko"},
      {"Zˇ", "Zˇ"},  // a spacing caron is no mark
      {"e\u0301 o\u0308 a\u030A n\u0303 u\u030B", "é ö å ñ ű"},
      {"q\u030C", "q\u030C"},        // no such letter: kept
      {"\u030Cz", "\u030Cz"},        // a mark with nothing before it
      {"z\u030C\u030C", "ž\u030C"},  // one mark composes, the next stays
      {"Ana\xFF"
       "c\u030C",
       "Ana\xFF"
       "č"},  // a byte that is no UTF-8 stays
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNfc(c.typed), c.nfc) << c.typed;
}

TEST(FoldedName, DropsDiacriticsCaseAndBlanks) {
  EXPECT_EQ(FoldedName("Čačić  Đuro"), "cacicduro");
  EXPECT_EQ(FoldedName("CACIC DURO"), "cacicduro");
  EXPECT_EQ(FoldedName("C\u030Cac\u030Cic\u0301 Duro"), "cacicduro");
  EXPECT_EQ(FoldedName("Łukasz Müller"), "lukaszmuller");
  EXPECT_NE(FoldedName("Kovač Ana"), FoldedName("Kovač Ane"));
}

}  // namespace
}  // namespace dz
