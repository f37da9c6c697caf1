// The texts of what is written from the instrument's data: the summary, the
// dose report, the memory's fill, the dated file kept aside.  Each byte
// counts: the recorded sessions and the golden reports compare them, blanks
// included.  The data file's labels are the format's own (data/kex_file.h).
// A new text of the reports goes here, named for where it shows.
#pragma once

namespace dz::report_texts {

// The summary (the screen's ?, the reports' and the data file's head).
inline constexpr char kWrongCounter[] = "krivi";  // the instrument's record counter makes no sense
inline constexpr char kFirmwareCode[] = "                     FW code: ";
inline constexpr char kFirmwareOutdated[] = "  Zastarjeli PX firmware - kontaktiraj TORVA d.o.o.";
inline constexpr char kSoftwareOutdated[] =
    "zastarjeli KEX3 software - posjeti ";  // then the web address
inline constexpr char kTransferAborted[] = "transfer aborted";
inline constexpr char kNotRead[] = "podaci s instrumenta nisu procitani";
// The values, or the firmware version, never read the same twice in a row
// (as many reads as kAgreeingReadsAtMost allows).
inline constexpr char kUnsettled[] =
    "vrijednosti s instrumenta nisu potvrdjene (5 citanja, nikad dva ista zaredom)";

// The units of a dose and its impulses, in the summary and in a report's lines.
inline constexpr char kMrInFile[] = " mR   ";
inline constexpr char kMicroGrayTenths[] = " uGy/10 ";
inline constexpr char kMicroSievert[] = " uSv    ";
inline constexpr char kImpulses[] = " impulsa";
inline constexpr char kSeconds[] = " sec ";
inline constexpr char kLineMicroGrayTenths[] = " uGy/10";
inline constexpr char kLineMicroSievert[] = " uSv";

// The dose report.
inline constexpr char kReportTitle[] = "  Dozimetrijski izvjestaj za: ";
inline constexpr char kOutputQuestion[] = "  Ispis podataka na:";
inline constexpr char kOutputChoices[] =
    "  1: ekran   2: LPT1   3: LPT2   4: \"IZLAZ.TXT\"   5: ";  // then the dated file's name

// How full the event memory is.
inline constexpr char kRecordsOf[] = " od ";  // N od 4064 zapisa
inline constexpr char kRecords[] = " zapisa";
inline constexpr char kMemoryFull[] = "memorija puna: ";
inline constexpr char kMemoryNearlyFull[] = "memorija skoro puna: ";
inline constexpr char kFullAdvice[] =
    " - doza nakon zadnjeg zapisa nema vremena, resetirati dozimetar";
inline constexpr char kNearlyFullAdvice[] = " - uskoro resetirati dozimetar";

// Another dosimeter's dated file, or another period's, kept under a numbered
// name before the new one takes its place.
inline constexpr char kFileNamed[] = "datoteka ";  // then the name
inline constexpr char kUnreadable[] = " (ne moze se procitati: ";
inline constexpr char kOfUnknownDosimeter[] = " nepoznatog dozimetra";
inline constexpr char kOfDosimeter[] = " dozimetra ";
inline constexpr char kOfUnknownStart[] = " nepoznatog startnog vremena";
inline constexpr char kWithStart[] = " sa startnim vremenom ";
inline constexpr char kCannotKeep[] = " se ne moze sacuvati";
inline constexpr char kEarlierOnConsole[] = "  Prijasnja ";
inline constexpr char kEarlier[] = "prijasnja ";
inline constexpr char kKeptAs[] = " sacuvana je kao ";

}  // namespace dz::report_texts
