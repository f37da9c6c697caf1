// The texts of the main screen and the menus, as the operator sees them.
// Each byte counts: the recorded sessions compare them, blanks included.
// A new text of the shell goes here, named for where it shows.
#pragma once

namespace dz::shell_texts {

// The main screen's title block.
inline constexpr char kTitle[] = "Dozimetrijski program TORVA V3        07.08.2011.";
inline constexpr char kToday[] = "Danas je ";                // then the date and the time
inline constexpr char kComInUse[] = "      Koristi se COM";  // then 1 or 2
inline constexpr char kCom1Is[] = "  COM1: ";                // then the device found
inline constexpr char kUsbAdapterFound[] = " (pronadjen USB serijski adapter)";
inline constexpr char kMainScreenKeys[] = "SPACE: connect   ESC: quit   TAB: change COM port";
// The answer to the switch /?.
inline constexpr char kSwitchesHelp[] = "/2 za COM2, /640 /800 /1280 hor. rezolucija";

// The read-out menu's prompt, two lines (the second without its end).
inline constexpr char kReadOutMenu1[] =
    "L-Prenesi zapise  I-Izvjestaj  H-Spremi  D-Dijagram  Z-Reset";
inline constexpr char kReadOutMenu2[] =
    "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>";

// The service menu's prompt, four lines (the last without its end).
inline constexpr char kServiceMenu1[] =
    "G-GetRAMbyte,S-SetRAMbyte,M,/-RAMdump,N-VersionNr,T-time set,V-measurement,";
inline constexpr char kServiceMenu2[] =
    "R-Read EE data,W-Write EE data,D-Dump EE data,E-Edit EE byte,1-EE endurance,";
inline constexpr char kServiceMenu3[] =
    "L-Loadevents,I-Izvjestaj,P-Pragovi,?-PrintID,!-Username,A-Adjustment,U-userdata";
inline constexpr char kServiceMenu4[] =
    "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>";
inline constexpr char kSafeModeEnabled[] = "  Safe mode enabled:";  // then the flag

}  // namespace dz::shell_texts
