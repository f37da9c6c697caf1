// The texts of the service functions and of the lines about the link, as the
// operator sees them (the service menu's own words are partly English, as the
// instrument's service staff know them).  Each byte counts: the recorded
// sessions compare them, blanks and bells included.  A new text of a service
// function goes here, named for where it shows.
#pragma once

namespace dz::service_texts {

// The link: connecting, transfers, checksums.
inline constexpr char kNoisyLine[] = "  linija ne utihne: smetnje ili drugi uredaj na portu";
inline constexpr char kSum1[] = "csum1=";
inline constexpr char kSum2[] = " csum2=";
inline constexpr char kTransferOk[] = "transfer ok";
inline constexpr char kWrongChecksum[] = "wrong chksum";
inline constexpr char kTransferOkIndented[] = "  transfer ok";
inline constexpr char kWrongChecksumIndented[] = "  wrong chksum";
inline constexpr char kChecksumSent[] = "  checksum sent  : ";
inline constexpr char kEepromChecksum[] = "  EEprom checksum: ";
inline constexpr char kTransferError[] = "  Greska u prijenosu\a";
inline constexpr char kTransferErrorBells[] = "  Greska u prijenosu\a\a\a\a";
inline constexpr char kTotal[] = "UKUPNO: ";
inline constexpr char kConnected[] = "connected ";  // then the reply and the safe mode's tag
inline constexpr char kNoConnection[] = "no connection";
inline constexpr char kDisconnected[] = "disconnected";
inline constexpr char kReset[] = "reset";
inline constexpr char kFirmwareVersion[] = "  Firmware verzija ";
inline constexpr char kKeptOnlyFirst[] = "  zadrzano samo prvih ";  // N zapisa od M
inline constexpr char kRecordsOf[] = " zapisa od ";

// The alarm levels.
inline constexpr char kLevel[] = "  PRAG ";
inline constexpr char kImpulsesThen[] = " impulsa ";
inline constexpr char kMr[] = " mR";
inline constexpr char kUsv[] = " uSv";
inline constexpr char kChooseLevel[] = "  Odaberi alarm prag (1-8): ";

// The calibration's view.
inline constexpr char kUndefined[] = "nedefinirano (factC = 0)";
inline constexpr char kPrescalerOff[] = "off";
inline constexpr char kC60Sensitivity[] = "C60 osjetljivost";
inline constexpr char kHundredMicroSievert[] = "  100uSv (10 mR) = ";
inline constexpr char kImpulsesPrescaler[] = " impulsa   Prescaler: ";
inline constexpr char kPrescaler[] = "   Prescaler: ";
inline constexpr char kSetTo[] = "Instrument je podesen na ";  // then the source
inline constexpr char kDoubled[] = "       x2 ON";
inline constexpr char kOption[] = "  Option: ";
inline constexpr char kFactorA[] = "  factA: ";
inline constexpr char kFactorB[] = "  factB: ";
inline constexpr char kFactorC[] = "  factC: ";
inline constexpr char kFactorX[] = "  factX: ";
inline constexpr char kLevelRow[] = "  PRAG";
inline constexpr char kMrRow[] = " mR ";
inline constexpr char kUsvRow[] = " uSv ";

// The clock and the dose reset.
inline constexpr char kTimeIs[] = "  Time is: ";
inline constexpr char kConfigurationNotRead[] =
    "  Konfiguracija nije ispravno procitana - reset nije napravljen\a";
inline constexpr char kResetAt[] = "  Reset at ";

// The measurements (V).
inline constexpr char kImpulsesLineEnd[] = " impulsa\r\n";
inline constexpr char kDailyDose[] = "  dnevna doza: ";
inline constexpr char kTotalDose[] = "  ukupna doza: ";
inline constexpr char kAlarmLevel[] = "  alarm prag : ";
inline constexpr char kDoseRate[] = "  brzina doze: ";
inline constexpr char kMrColumn[] = " mR   ";
inline constexpr char kMrPerHour[] = " mR/h ";
inline constexpr char kUsvColumn[] = " uSv  ";
inline constexpr char kUsvPerHour[] = " uSv/h";
inline constexpr char kClockTime[] = "  tocno vrijeme  : ";
inline constexpr char kTotalTime[] = "  ukupno vrijeme : ";
inline constexpr char kTimeInField[] = "  vrijeme u polju: ";

// The memory's bytes: read, written, dumped.
inline constexpr char kAddress[] = "adr:";
inline constexpr char kRamAddress[] = "ramadr:";
inline constexpr char kNoByteThere[] = "  nema bajta na toj adresi (00-81): nista nije upisano";
inline constexpr char kValueNotHex[] = "  vrijednost nije heksadekadska: nista nije upisano";
inline constexpr char kAddressNotHex[] = "  adresa nije heksadekadska: nista nije poslano";
inline constexpr char kAddressOrValueNotHex[] =
    "  adresa ili vrijednost nije heksadekadska: nista nije poslano";

// The readjustment (B).
inline constexpr char kVersionNotRead[] =
    "  firmware verzija nije procitana: nista nije promijenjeno";
inline constexpr char kSensitivityPrompt[] = "  100 uSv (10 mR) = (min 18036, max 36071) : ";
inline constexpr char kSensitivityKept[] = "  osjetljivost nije promijenjena";
inline constexpr char kPrescalerPrompt[] = "  prescaler:(min 0, max 256) : ";
inline constexpr char kPrescalerKept[] = "  prescaler nije promijenjen";

// The questions before a reset or a new name loses records.
inline constexpr char kResetNotDownloaded[] = "  Zapisi nisu preneseni - ipak resetirati? (D-da) ";
inline constexpr char kResetNotSaved[] = "  Zapisi nisu spremljeni (H) - ipak resetirati? (D-da) ";
inline constexpr char kResetNotMade[] = "  reset nije napravljen";
inline constexpr char kRenameNotSaved[] =
    "  Zapisi nisu spremljeni (H) - ipak promijeniti korisnika? (D-da) ";
inline constexpr char kNameKept[] = "  ime nije promijenjeno";

// The user's name (!).
inline constexpr char kNamePrompt[] = "  Unesi prezime i ime korisnika: ";
inline constexpr char kLetter[] = "  Znak \"";  // then the letter
inline constexpr char kNotInCodePage[] =
    "\" ne postoji u kodnoj stranici 852: ime nije promijenjeno";
inline constexpr char kNameGoesWithReset[] =
    "  Novo ime ide u instrument resetom doze (Z) ili tipkom U servisnog izbornika";
// The user data's menu (U): the memory image kept, written back, copied.
inline constexpr char kBackupMenu[] =
    "2-Read 3-Write $-Sejvaj 4-Zamjeni 5-Kopiraj D-Dabldamp |-FillFF Q-Quit=>";

}  // namespace dz::service_texts
