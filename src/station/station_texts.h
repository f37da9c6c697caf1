// The texts of the unattended read-out and the station: the result lines on
// the console and in the station's log, the filing in the archive, the
// alerts.  Each byte counts: scripts and the station's log readers match
// them, blanks included.  A new text of the station goes here, named for
// where it shows.
#pragma once

namespace dz::station_texts {

// Why a step of the read-out failed.
inline constexpr char kEscPressed[] = "prekinuto tipkom ESC";
inline constexpr char kNoAnswerAborted[] = "instrument ne odgovara - transfer aborted";
inline constexpr char kConfigurationStep[] = "konfiguracija: ";
inline constexpr char kSummaryStep[] = "sazetak: ";
inline constexpr char kRecordsStep[] = "zapisi: ";
inline constexpr char kRecordsKeptOnlyFirst[] = "zapisi: zadrzano samo prvih ";  // N zapisa od M
inline constexpr char kRecordsOf[] = " zapisa od ";
inline constexpr char kNotWritten[] = " nije zapisana";  // after a file's name
inline constexpr char kOlderFileStays[] = " (prijasnja datoteka tog imena ostaje nepromijenjena)";

// The result line of a read-out.
inline constexpr char kDosimeterNumber[] = "Dozimetar broj: ";
inline constexpr char kUser[] = "  Korisnik: ";
inline constexpr char kRecordCount[] = "  zapisa: ";
inline constexpr char kTotalDose[] = "  ukupna doza: ";
inline constexpr char kFiles[] = "  datoteke:";
inline constexpr char kError[] = "GRESKA: ";

// The filing in the archive, the reset of a full memory, the alerts.
inline constexpr char kMsv[] = " mSv";
inline constexpr char kYear[] = "godina ";
inline constexpr char kMonth[] = "mjesec ";
inline constexpr char kLimitReached[] = "GRANICA DOSEGNUTA: ";
inline constexpr char kLimitIs[] = " (granica ";
inline constexpr char kLevelIs[] = " (razina ";
inline constexpr char kInvestigationLevel[] = "ISTRAŽNA RAZINA: ";
inline constexpr char kNotReset[] = "nije resetirano: ";
inline constexpr char kNoAnswer[] = "instrument ne odgovara";
inline constexpr char kNewRecordsSince[] = "od ocitanja ima novih zapisa";
inline constexpr char kDoseChangedSince[] = "od ocitanja se doza promijenila";
inline constexpr char kResetDone[] = "resetirano";
inline constexpr char kResetFailedRestored[] = "reset nije uspio: instrument je ostao kako je bio";
inline constexpr char kResetFailedCheck[] =
    "reset nije uspio: instrument mozda nije kako je bio - provjeriti ga";
inline constexpr char kNotArchived[] = "nije arhivirano: ";
inline constexpr char kArchived[] = "arhivirano";
inline constexpr char kWarningOpen[] = " (upozorenje: ";

// The station's own lines.
inline constexpr char kSwapped[] = "Stanica: dozimetar ";  // N zamijenjen dozimetrom M
inline constexpr char kSwappedFor[] = " zamijenjen dozimetrom ";
inline constexpr char kArchiveRefused[] = "Stanica ne pocinje: arhiva ";
inline constexpr char kWaiting[] = "Stanica: cekam dozimetar na ";  // then the port
inline constexpr char kEscEnds[] = "   ESC: kraj";
inline constexpr char kLogError[] = "  Greska: ";  // LOG nije zapisan: why
inline constexpr char kLogNotWritten[] = " nije zapisan: ";
inline constexpr char kStationEnd[] = "Stanica: kraj";
// Said once when another import holds the archive for more than a second.
inline constexpr char kWaitingForArchive[] = "  cekam arhivu (drugi uvoz je u tijeku)";

}  // namespace dz::station_texts
