/*
 * Offers the instrument commands and tools as a menu of single keys. ServiceMenu hands RunMenu the
 * prompt writer, the key table and the closing key, and each table row pairs a key with the
 * function it runs and with what happens to the menu afterwards. The operations share the Program
 * object, so the connection made by one key is there for the next.
 */
#include "shell/service_menu.h"

#include "graphics/palette_test.h"
#include "input/menu.h"
#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/summary.h"
#include "service/alarm_level.h"
#include "service/calibration_view.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"
#include "service/measurements.h"
#include "service/memory_tools.h"
#include "service/readjust.h"
#include "service/user_name.h"
#include "shell/shell_texts.h"
#include "text/format.h"

namespace dz {
namespace {

// Closes this menu, unlike the read-out menu where Q does; Q is taken here by Disconnect.
constexpr uint8_t kEsc = 27;

void WriteMenu(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextHighlight);
  con.WriteLine();
  con.WriteLine(shell_texts::kServiceMenu1);
  con.WriteLine(shell_texts::kServiceMenu2);
  con.WriteLine(shell_texts::kServiceMenu3);
  // Written without a line end, so the cursor waits right behind the "=>" of the prompt.
  con.Write(shell_texts::kServiceMenu4);
}

constexpr MenuNext kStays = MenuNext::Stay;
// ESC typed at the operation's own prompt or closing its screen closes the
// menu as well.
constexpr MenuNext kEscLeaves = MenuNext::LeaveOnCloseKey;

// X is named "InstrReset" in the menu, but it resets the dose; Y restarts.
constexpr MenuKey kServiceKeys[] = {
    {'C', Connect, kStays},
    {'Q', Disconnect, kStays},  // disconnected, the menu stays
    {'R', ReadEeImage, kStays},
    {'W', WriteEeLow, kStays},
    {'U', WriteEeHigh, kStays},
    {'N', ShowVersion, kStays},
    {'Y', RestartInstrument, kStays},
    {'1', EeEnduranceTest, kStays},
    {'+', ToggleSafeMode, kStays},
    {'L', LoadEvents, kStays},
    {'I', PrintReport, kEscLeaves},
    {'H', SaveDataFile, kStays},
    {'?', ShowInfo, kStays},
    {'!', EnterUserName, kStays},  // the backup menu ends on Q, not ESC
    {'V', ShowMeasurements, kStays},
    {'T', SetClock, kStays},
    {'X', ResetDose, kStays},
    {'Z', ResetDose, kStays},
    {'A', ShowCalibration, kStays},
    {'B', ReadjustSensitivity, kStays},
    {'P', SelectAlarmLevel, kEscLeaves},
    {'G', ShowRamByte, kEscLeaves},
    {'S', EditRamByte, kEscLeaves},
    {'M', +[](Program& p) { DumpRam(p, 0x00, 0x7F); }, kStays},
    {'/', +[](Program& p) { DumpRam(p, 0x80, 0xFF); }, kStays},
    {'D', DumpEeImage, kStays},
    {'E', EditEeByte, kEscLeaves},
    {'J', ShowPaletteTest, kEscLeaves},
    {kEsc, {}, MenuNext::Leave},
};

}  // namespace

// Unlike ReadOutMenu, this makes no connection on entry and ends none on return; the operator does
// both with C and Q.
void ServiceMenu(Program& p) {
  // The closing key must be the one in the table's Leave row, and it is also the key the
  // kEscLeaves rows refer to; using kEsc for both keeps them in step.
  RunMenu(p, WriteMenu, kServiceKeys, kEsc);
}

void ToggleSafeMode(Program& p) {
  // Changes only the permission kept in the link state and sends nothing to the instrument here.
  p.link.SafeModeAllowed = !p.link.SafeModeAllowed;
  p.console().WriteLine(shell_texts::kSafeModeEnabled + FormatBool(p.link.SafeModeAllowed));
}

}  // namespace dz
