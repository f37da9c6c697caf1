// The Croatian texts of what the exporter writes for people: the yearly
// report's page (without its markup), its charts, the yearly summary as
// text and the list of alerts.  Each byte counts: the page's golden files
// and the tests of the text outputs compare them.  A new text of a format
// goes here, named for where it shows; markup and separators stay in the
// code that writes them.
#pragma once

namespace dz::kex::format_texts {

// The title (of the page and of its first heading), then the year and ".".
inline constexpr char kTitle[] = "Godišnje izvješće o dozama ";

// The overview: the levels, then the table of every wearer.
inline constexpr char kLimit[] = "Godišnja granica: ";
inline constexpr char kInvestigation[] = " mSv · istražna razina: ";
inline constexpr char kInYearOr[] = " mSv u godini ili ";
inline constexpr char kInOneMonth[] = " mSv u jednom mjesecu · doze u mSv (1 mSv = 1000 uSv)";
inline constexpr char kNoReadOutsIn[] = "Nema očitavanja u ";  // then the year
inline constexpr char kInYear[] = ". godini.";
inline constexpr char kWearer[] = "Korisnik";
inline constexpr char kDosimeterNumber[] = "Dozimetar broj";
inline constexpr char kReadOuts[] = "Očitavanja";
inline constexpr char kTotalDose[] = "Ukupna doza (mSv)";
inline constexpr char kShareOfLimit[] = "Udio granice";
inline constexpr char kHighestMonth[] = "Najveći mjesec (mSv)";
inline constexpr char kMarks[] = "Oznake";

// The dosimeters not read out for too long.
inline constexpr char kUnreadHeading[] = "Neočitani dozimetri";
inline constexpr char kUnreadNote[] = "Zadnje očitavanje starije od ";  // N dana na dan DATE.
inline constexpr char kDaysOnDay[] = " dana na dan ";
inline constexpr char kNone[] = "Nema.";
inline constexpr char kLastReadOut[] = "Zadnje očitavanje";
inline constexpr char kDays[] = "Dana";

// A wearer's page.
inline constexpr char kWearerIs[] = "Korisnik: ";
inline constexpr char kPerson[] = "Osoba ";
inline constexpr char kOib[] = " · OIB ";
inline constexpr char kDosimeterNumberIs[] = "Dozimetar broj: ";
inline constexpr char kTotalDoseIn[] = " · ukupna doza u ";  // then the year
inline constexpr char kOfLimitReadOuts[] = " granice) · očitavanja: ";
inline constexpr char kDosimeterNumberThen[] = "Dozimetar broj ";  // N nije očitan od ...
inline constexpr char kNotReadSince[] = " nije očitan od ";
inline constexpr char kDaysClose[] = " dana)";
inline constexpr char kEstimate[] = "procjena";
inline constexpr char kDate[] = "Datum";
inline constexpr char kDoseSincePrevious[] = "Doza od prethodnog (mSv)";
inline constexpr char kTotalInYear[] = "Ukupno u godini (mSv)";
inline constexpr char kShareToEndOf[] = " (dio do kraja ";  // then the year and ".)"
inline constexpr char kFactorC[] = "faktor C ";             // OLD → NEW
inline constexpr char kMonthlyLevel[] = "mjesečna istražna razina ";
inline constexpr char kLowerBoundLegend[] = "≥ donja granica (zasićen brojač)";
inline constexpr char kEstimateLegend[] = "procjena (puna memorija)";
inline constexpr char kRecalibratedNote[] =
    "faktor C: instrument je preudešen između dva očitavanja istog mjernog razdoblja; doza do "
    "očitanja vrednuje se faktorom tog očitanja, pa se zbroj razlikuje od ukupne doze koju "
    "pokazuje instrument.";

// The charts, on the page and alone (--chart).
inline constexpr char kCumulativeDose[] = "Kumulativna doza ";  // WEARER u YEAR. (mSv)
inline constexpr char kIn[] = " u ";
inline constexpr char kYearMsv[] = ". (mSv)";
inline constexpr char kDoseMsvAxis[] = "doza (mSv)";
inline constexpr char kLimitLine[] = "granica ";  // then the level and " mSv"
inline constexpr char kInvestigationLine[] = "istražna razina ";
inline constexpr char kMonthlyDoses[] = "Mjesečne doze ";  // WEARER (mSv)
inline constexpr char kMsvInBrackets[] = " (mSv)";
inline constexpr char kDoseAndRate[] = ": doza i brzina doze";  // after the number
inline constexpr char kChartUser[] = "   Korisnik: ";
inline constexpr char kDoseUsvAxis[] = "doza (uSv)";
inline constexpr char kRateAxis[] = "brzina doze (uSv/h)";
inline constexpr char kTimeAxis[] = "vrijeme (lokalno, prema instrumentu)";

// The yearly summary as text (--year-summary).
inline constexpr char kSummaryTitle[] = "Godišnji pregled doza ";  // YEAR. (mSv); granica L
inline constexpr char kSummaryLimit[] = ". (mSv); granica ";
inline constexpr char kSummaryInvestigation[] = ", istražna razina ";
inline constexpr char kSummaryInYear[] = " u godini, ";
inline constexpr char kSummaryInMonth[] = " u mjesecu\n";
inline constexpr char kPersonColumn[] = "Osoba";
inline constexpr char kOibColumn[] = "OIB";
inline constexpr char kYearColumn[] = "godina";
inline constexpr char kMarksColumn[] = "  oznake\n";

// The list of alerts (--alerts).
inline constexpr char kLimitReached[] = "GRANICA DOSEGNUTA";
inline constexpr char kInvestigationReached[] = "ISTRAŽNA RAZINA";
inline constexpr char kAlertsLimit[] = ": granica ";  // # YEAR: granica L, istražna razina ...
inline constexpr char kAlertsInvestigation[] = ", istražna razina ";
inline constexpr char kAlertsYearly[] = " godišnje, ";
inline constexpr char kAlertsMonthly[] = " mjesečno\n";
inline constexpr char kNoAlerts[] = "# nijedno očitanje nije dosegnulo razinu\n";
inline constexpr char kAlertDosimeter[] = "  dozimetar ";
inline constexpr char kAlertMonth[] = "  mjesec ";
inline constexpr char kAlertYear[] = "  godina ";

// The persons, the names that may be one person's, the dosimeters' history
// and the corrections.
inline constexpr char kPersons[] = "Osobe";
inline constexpr char kPersonId[] = "Oznaka";
inline constexpr char kFullName[] = "Ime i prezime";
inline constexpr char kNamesOnDosimeters[] = "Imena na dozimetrima";
inline constexpr char kLikelySame[] = "Moguće ista osoba";
inline constexpr char kLikelySameNote[] =
    "Imena koja se razlikuju samo u dijakritičkim znakovima, velikim slovima ili razmacima; nikad "
    "se ne spajaju sama.";
inline constexpr char kHistory[] = "Povijest dozimetara";
inline constexpr char kDosimeterThen[] = "Dozimetar ";  // then the number
inline constexpr char kFrom[] = "Od";
inline constexpr char kTo[] = "Do";
inline constexpr char kCorrections[] = "Ispravci";

// The footer.
inline constexpr char kArchive[] = "Arhiva: ";
inline constexpr char kMadeAt[] = " · izrađeno: ";
inline constexpr char kMadeBy[] = " · dozimetar-export ";

}  // namespace dz::kex::format_texts
