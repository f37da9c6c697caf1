// The Croatian words the register's figures carry into every format: the
// marks of a wearer's year, the months, the unnamed wearer, the note on an
// estimate, a name's span.  Each byte counts: the page's golden files and
// the tests of the text outputs compare them.  A new text of the register
// goes here, named for where it shows.
#pragma once

namespace dz::kex::register_texts {

inline constexpr char kUnnamed[] = "bez imena";  // a read-out with no wearer's name
// What an estimated figure ("procjena") is.
inline constexpr char kEstimateNote[] =
    "procjena: puna memorija dozimetra ne bilježi vrijeme doze nakon zadnjeg zapisa; ta je doza "
    "raspodijeljena na vrijeme do očitanja razmjerno vremenu";

// The marks of a wearer's year, joined by "; ".
inline constexpr char kLimitReached[] = "granica dosegnuta";
inline constexpr char kInvestigation[] = "istražna razina";
inline constexpr char kSaturated[] = "zasićen brojač (≥)";

// The months, short, January first.
inline constexpr const char* kMonthsShort[] = {"sij", "velj", "ožu", "tra", "svi", "lip",
                                               "srp", "kol",  "ruj", "lis", "stu", "pro"};

// A name's span: "NAME" od DATE do DATE na dozimetru N.
inline constexpr char kFrom[] = " od ";
inline constexpr char kTo[] = " do ";
inline constexpr char kOnDosimeter[] = " na dozimetru ";

}  // namespace dz::kex::register_texts
