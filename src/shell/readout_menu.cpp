#include "shell/readout_menu.h"

#include "data/firmware.h"
#include "graphics/dose_diagram.h"
#include "input/menu.h"
#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/summary.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"
#include "service/measurements.h"
#include "service/user_name.h"
#include "shell/shell_texts.h"

namespace dz {
namespace {

// RAM 0x9F is set to 7 after connecting to firmware that asks for it
// (FirmwareProfile::connectFlagWrite).
constexpr uint8_t kConnectFlagValue = 7;

void WritePrompt(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextHighlight);
  con.WriteLine();
  con.WriteLine(shell_texts::kReadOutMenu1);
  con.Write(shell_texts::kReadOutMenu2);
}

constexpr uint8_t kClose = 'Q';
constexpr MenuNext kStays = MenuNext::Stay;
constexpr MenuNext kCloseKeyLeaves = MenuNext::LeaveOnCloseKey;

constexpr MenuKey kReadOutKeys[] = {
    {'L', LoadEvents, kStays},
    {'I', PrintReport, kCloseKeyLeaves},  // Q as the destination or a page key
    {'H', SaveDataFile, kStays},
    {'D', ShowDoseDiagram, kCloseKeyLeaves},  // Q closing the diagram
    {'Z', ResetDose, MenuNext::LeaveAfterReset},
    {'?', ShowInfo, kStays},
    {'!', EnterUserName, kCloseKeyLeaves},  // the backup menu's Q
    {'V', ShowMeasurements, kStays},
    // The prompt offers T; R set the clock in earlier versions, and operators
    // who learnt it keep it.
    {'T', SetClock, kStays},
    {'R', SetClock, kStays},
    {kClose, {}, MenuNext::Leave},
};

}  // namespace

void ReadOutMenu(Program& p) {
  Connect(p);
  if (!p.link.Connected) return;
  ReadEeImage(p);
  ReadAgreedVersion(p);
  // A key that ended the configuration read or the version read leaves a
  // partly old image, an unknown firmware and RAM reads that are skipped: no
  // summary and no RAM write are made from them.  The key is the first menu key.
  const bool complete = !p.link.AbortFlag;
  if (complete && p.link.LocalSum == p.link.RemoteSum) ShowInfo(p);
  if (complete && ProfileOf(p.link.FirmwareVersion).connectFlagWrite) {
    SetRamByte(p, kConnectFlagValue, ram::kConnectFlag);
  }
  RunMenu(p, WritePrompt, kReadOutKeys, kClose);
  Disconnect(p);
  p.console().SetTextAttribute(kTextNormal);
}

}  // namespace dz
