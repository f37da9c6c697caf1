#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/croatian_order.h"

namespace dz {
namespace {

TEST(CompareCroatian, SortsInTheCroatianAlphabet) {
  // Each list is in order; every pair must compare so, both ways.
  const std::vector<std::vector<std::string>> lists = {
      {"Cvitan", "Čačić Đuro", "Ćosić Ana", "Dabo", "Džaja", "Đurić", "Elez"},
      {"Kovač", "Kovačević", "Lovrić", "Ljubić", "Marić"},
      {"Novak", "Njegovan", "Oreb"},
      {"Sabo", "Svetić", "Šimić", "Tomić", "Zorić", "Žužić"},
      {"Petrović", "Quinn", "Radić"},
      {"2 Ana", "Ana"},                      // digits before letters
      {"Horvatić", "Horvat Ivo"},            // blanks weigh nothing: ć before v
      {"Kovac", "Kovač", "Kovać"},           // c, then č, then ć
      {"Peric", "Perić", "Périć"},           // é after e
      {"ana", "Ana", "ANA"},                 // case after the letters: small first
      {"Dzeko", "Džaja", "DŽaja", "Đapić"},  // Dž is one letter, whatever its case, after D
      {"Ana Horvat", "AnaHorvat"},           // the same letters: the bytes decide
      {"Zubak", "Ελένη"},                    // other scripts after the alphabet
  };
  for (const auto& list : lists) {
    for (size_t i = 0; i < list.size(); ++i) {
      for (size_t j = 0; j < list.size(); ++j) {
        const int c = CompareCroatian(list[i], list[j]);
        const int want = i < j ? -1 : i > j ? 1 : 0;
        EXPECT_EQ((c > 0) - (c < 0), want) << list[i] << " against " << list[j];
      }
    }
  }
}

TEST(CompareCroatian, ADecomposedNameSortsWithItsComposedTwinAndTheDigraphLetters) {
  EXPECT_LT(CompareCroatian("C\u030Ca\u010Di\u0107", "Ćosić"), 0);
  EXPECT_GT(CompareCroatian("C\u030Ca\u010Di\u0107", "Cvitan"), 0);
  EXPECT_NE(CompareCroatian("C\u030Ca\u010Di\u0107", "Čačić"), 0)
      << "different bytes are never equal";
  // Ǆ, ǉ and ǌ are the digraphs in one character.
  EXPECT_GT(CompareCroatian("\u01C6aja", "Dzeko"), 0);
  EXPECT_LT(CompareCroatian("\u01C6aja", "Đurić"), 0);
  EXPECT_GT(CompareCroatian("\u01C9ubić", "Lovrić"), 0);
  std::vector<std::string> names = {"Žužić", "Šimić", "Kovač", "Đurić", "Čačić", "Ćosić", "Anić"};
  std::sort(names.begin(), names.end(), CroatianLess);
  EXPECT_EQ(names, (std::vector<std::string>{"Anić", "Čačić", "Ćosić", "Đurić", "Kovač", "Šimić",
                                             "Žužić"}));
}

}  // namespace
}  // namespace dz
