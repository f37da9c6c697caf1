#include "shell/main_screen.h"

#include <string_view>

#include "graphics/graphics_startup.h"
#include "input/key_reader.h"
#include "link/port_access.h"
#include "service/link_lines.h"
#include "shell/readout_menu.h"
#include "shell/service_menu.h"
#include "shell/shell_texts.h"
#include "text/format.h"
#include "text/utf8.h"

namespace dz {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kEsc = 27;

void WriteTitleBlock(Program& p) {
  Console& c = p.console();
  const DateTime& t = p.ClockNow;
  c.WriteLine();
  c.SetTextAttribute(kTextTitle);
  c.WriteLine(shell_texts::kTitle);
  c.SetTextAttribute(kTextHighlight);
  c.WriteLine(shell_texts::kToday + FormatDate(t.day, t.month, t.year) + " " +
              FormatTime(t.hour, t.minute, t.second) + shell_texts::kComInUse +
              std::to_string(p.link.ComPort + 1));
  if (p.link.ComPort == 0 && !p.svc.settings.com1Found.empty()) {
    c.WriteLine(shell_texts::kCom1Is + PrintableText(p.svc.settings.com1Found) +
                shell_texts::kUsbAdapterFound);
  }
  c.WriteLine(shell_texts::kMainScreenKeys);
}

}  // namespace

void ApplySwitches(Program& p) {
  // Taken first to last, so a later switch overrides an earlier one.
  for (int i = 0; i < p.svc.argCount; ++i) {
    const std::string_view arg = p.svc.argText[i];
    if (arg == "/2") {
      p.link.ComPort = 1;
    } else if (arg == "/640") {
      p.shell.ResolutionMode = 3;
    } else if (arg == "/800") {
      p.shell.ResolutionMode = 4;
    } else if (arg == "/1280") {
      p.shell.ResolutionMode = 6;
    } else if (arg == "/?") {
      p.console().WriteLine(shell_texts::kSwitchesHelp);
    }
  }
}

void MainScreenLoop(Program& p) {
  for (;;) {
    p.data.EventCount = 0;
    p.data.LogDownloaded = false;
    p.link.FirmwareVersion = 0;
    InitPort(p);
    const int hour12 = p.ClockNow.hour12;
    p.ClockNow = p.svc.clock.Now();
    p.ClockNow.hour12 = hour12;  // only the instrument clock set computes it
    WriteTitleBlock(p);

    // An arrow or function key is none of these, whatever its scan code.
    Key key = ReadKey(p);
    if (key.Is(' ')) {
      ReadOutMenu(p);
      continue;
    }
    if (key.Is(kCtrlK)) {
      // The second key: W opens the service menu; TAB and ESC do what they
      // do on the main screen.
      key = ReadKey(p);
      if (key.Is('W')) {
        ServiceMenu(p);
        continue;
      }
    }
    if (key.Is(kTab)) p.link.ComPort = static_cast<int16_t>((p.link.ComPort + 1) % 2);
    if (key.Is(kEsc)) return;
  }
}

int RunProgram(Program& p) {
  // The operator reads what the link does on the console.
  OperatorLinkLines lines(p);
  LinkEvents* const before = p.svc.linkEvents;
  p.svc.linkEvents = &lines;
  p.link = LinkState{};
  p.shell.ResolutionMode = 3;
  ApplySwitches(p);
  InstallGraphicsDriver(p);
  MainScreenLoop(p);
  p.console().RestoreTextAttribute();
  p.svc.linkEvents = before;
  return 0;
}

}  // namespace dz
