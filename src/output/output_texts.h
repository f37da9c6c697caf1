// The texts of the files, printers and print commands the program writes to,
// as the operator sees them when one fails.  Each byte counts: the recorded
// sessions compare them, blanks included.  A new text of the output goes
// here, named for where it shows.
#pragma once

namespace dz::output_texts {

// A file.
inline constexpr char kFile[] = "datoteka ";  // NAME se ne moze otvoriti
inline constexpr char kCannotOpen[] = " se ne moze otvoriti";
inline constexpr char kWritingFile[] = "pisanje datoteke ";  // NAME nije uspjelo
inline constexpr char kClosingFile[] = "zatvaranje datoteke ";
inline constexpr char kFailed[] = " nije uspjelo";
inline constexpr char kError[] = "  Greska: ";  // WHAT: REASON
inline constexpr char kFileLine[] = "  Datoteka ";
inline constexpr char kNotWritten[] = " nije zapisana.";
inline constexpr char kOlderFileStays[] = " Prijasnja datoteka tog imena ostaje nepromijenjena.";
inline constexpr char kNoPlainFile[] = "nije obicna datoteka";  // why an older file is unreadable

// A printer (LPT1, LPT2) and its print command.
inline constexpr char kPrintOn[] = "  Ispis na ";  // PRINTER nije obavljen.
inline constexpr char kNotDone[] = " nije obavljen.";
inline constexpr char kPrinter[] = "pisac ";  // LPT1 (TARGET) nije podesen
inline constexpr char kNotSetUp[] = " nije podesen";
inline constexpr char kSetVariable[] = "postavite DOZIMETAR_";  // LPT1 na ...
inline constexpr char kToDeviceFileOrCommand[] = " na uredjaj, datoteku ili |naredbu";
inline constexpr char kPrintCommand[] = "naredba ispisa ";  // LPT1 (|lp) se ne moze pokrenuti
inline constexpr char kCannotStart[] = " se ne moze pokrenuti";
inline constexpr char kPrintingOn[] = "ispis na ";  // LPT1 (|lp) nije uspio
inline constexpr char kDidNotWork[] = " nije uspio";
inline constexpr char kTakesNoText[] = "ne prima tekst vec ";  // then the time-out
inline constexpr char kCommandStoppedReading[] = "naredba je prestala primati tekst (";
inline constexpr char kCommandStatusUnknown[] = "status naredbe se ne moze doznati (";
inline constexpr char kCommandDidNotEndIn[] = "naredba nije zavrsila u ";  // T i prekinuta je
inline constexpr char kAndWasStopped[] = " i prekinuta je";
inline constexpr char kCommandEndedWithStatus[] = "naredba je zavrsila sa statusom ";
inline constexpr char kCommandEndedBySignal[] = "naredba je prekinuta signalom ";
inline constexpr char kCommandTookNotAll[] = "naredba nije primila sav tekst";

}  // namespace dz::output_texts
