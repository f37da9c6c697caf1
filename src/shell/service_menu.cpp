#include "shell/service_menu.h"

#include "graphics/palette_test.h"
#include "input/key_reader.h"
#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "platform/format.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/summary.h"
#include "service/alarm_level.h"
#include "service/calibration_view.h"
#include "service/clock_reset.h"
#include "service/measurements.h"
#include "service/memory_tools.h"
#include "service/readjust.h"
#include "service/user_name.h"

namespace dz {
namespace {

constexpr uint8_t kEsc = 27;

void WriteMenu(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextHighlight);
  con.WriteLine();
  con.WriteLine("G-GetRAMbyte,S-SetRAMbyte,M,/-RAMdump,N-VersionNr,T-time set,V-measurement,");
  con.WriteLine("R-Read EE data,W-Write EE data,D-Dump EE data,E-Edit EE byte,1-EE endurance,");
  con.WriteLine("L-Loadevents,I-Izvjestaj,P-Pragovi,?-PrintID,!-Username,A-Adjustment,U-userdata");
  con.Write("B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>");
}

void RunKey(Program& p) {
  switch (p.shell.LastKey) {
    case 'C':
      Connect(p);
      break;
    case 'Q':
      Disconnect(p);
      break;  // the menu stays open
    case 'R':
      ReadEeImage(p);
      break;
    case 'W':
      WriteEeLow(p);
      break;
    case 'U':
      WriteEeHigh(p);
      break;
    case 'N':
      ShowVersion(p);
      break;
    case 'Y':
      RestartInstrument(p);
      break;
    case '1':
      EeEnduranceTest(p);
      break;
    case '+':
      ToggleSafeMode(p);
      break;
    case 'L':
      LoadEvents(p);
      break;
    case 'I':
      PrintReport(p);
      break;
    case 'H':
      SaveDataFile(p);
      break;
    case '?':
      ShowInfo(p);
      break;
    case '!':
      EnterUserName(p);
      break;
    case 'V':
      ShowMeasurements(p);
      break;
    case 'T':
      SetClock(p);
      break;
    case 'X':  // named "InstrReset" in the menu, but it resets the dose; Y restarts
    case 'Z':
      ResetDose(p);
      break;
    case 'A':
      ShowCalibration(p);
      break;
    case 'B':
      ReadjustSensitivity(p);
      break;
    case 'P':
      SelectAlarmLevel(p);
      break;
    case 'G':
      ShowRamByte(p);
      break;
    case 'S':
      EditRamByte(p);
      break;
    case 'M':
      DumpRam(p, 0x00, 0x7F);
      break;
    case '/':
      DumpRam(p, 0x80, 0xFF);
      break;
    case 'D':
      DumpEeImage(p);
      break;
    case 'E':
      EditEeByte(p);
      break;
    case 'J':
      ShowPaletteTest(p);
      break;
    default:
      break;
  }
}

}  // namespace

void ServiceMenu(Program& p) {
  for (;;) {
    WriteMenu(p);
    ReadKeyUpper(p);
    EchoKey(p);
    RunKey(p);
    if (p.shell.LastKey == kEsc) break;
  }
  // The main screen tests for ESC right after the menu: leave another key.
  p.shell.LastKey = 'A';
}

void ToggleSafeMode(Program& p) {
  p.link.SafeModeAllowed = !p.link.SafeModeAllowed;
  p.console().WriteLine("  Safe mode enabled:" + FormatBool(p.link.SafeModeAllowed));
}

}  // namespace dz
