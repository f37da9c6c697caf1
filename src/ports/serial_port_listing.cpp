/*
 * Turns a listing of serial ports into the words the operator reads, and picks the one USB port
 * that may stand in for COM1. The code only reads the structures handed to it, so they must be
 * filled beforehand. PortListingText joins kind, access and mapping into the long report, while
 * PortChoiceLine makes the short hint. Both suggest ports by NameToUse, and windowsShell selects
 * whose commands they show. Each passes its finished text, device-supplied strings included,
 * through a Printable function as the last step.
 */
#include "ports/serial_port_listing.h"

#include <algorithm>

#include "text/utf8.h"

namespace dz {
namespace {

bool IsUsb(SerialPortKind kind) {
  return kind == SerialPortKind::UsbAdapter || kind == SerialPortKind::UsbModem;
}

// The name an operator should put into DOZIMETAR_COM1: the stable one, which
// stays the same when the adapter is plugged into another socket.
const std::string& NameToUse(const SerialPortEntry& e) {
  return e.stableName.empty() ? e.device : e.stableName;
}

// Declared ahead because KindText falls back on it when there is no friendly name.
std::string KindName(const SerialPortEntry& e);

std::string KindText(const SerialPortEntry& e) {
  std::string text;
  if (!e.friendlyName.empty()) {
    text = e.friendlyName;
  } else {
    text = KindName(e);
  }
  // The driver is named only for ports that are not on-board. An adapter without a friendly name,
  // with driver ch341-uart and USB id 1a86:7523, reads "USB serial adapter, driver ch341-uart, USB
  // 1a86:7523".
  const bool onBoard = e.kind == SerialPortKind::OnBoardUart || e.kind == SerialPortKind::NoUart;
  if (!onBoard && !e.driver.empty()) text += ", driver " + e.driver;
  if (!e.usbId.empty()) text += ", USB " + e.usbId;
  std::string names = e.maker;
  if (!e.product.empty()) names += (names.empty() ? "" : " ") + e.product;
  if (!names.empty()) text += ", " + names;
  if (!e.serialNumber.empty()) text += ", serial number " + e.serialNumber;
  return text;
}

std::string KindName(const SerialPortEntry& e) {
  std::string text;
  switch (e.kind) {
    case SerialPortKind::UsbAdapter:
      text = "USB serial adapter";
      break;
    case SerialPortKind::UsbModem:
      text = "USB modem-class serial device";
      break;
    case SerialPortKind::OnBoardUart:
      text = "on-board UART";
      if (!e.uartType.empty()) text += " " + e.uartType;
      break;
    case SerialPortKind::NoUart:
      text = "no UART behind it";
      break;
    case SerialPortKind::Other:
      text = "serial port";
      break;
  }
  return text;
}

// The order of the tests matters: the group is named only after it is known to be non-empty, and
// the usermod advice is left for users not yet listed in it, since for the others a new login is
// enough.
std::string AccessText(const SerialPortEntry& e) {
  std::string text;
  if (e.mayOpen) {
    text = "this user may open it";
  } else if (e.group.empty()) {
    text = "this user may not open it";
  } else if (e.listedInGroup) {
    text = "this user is in the group " + e.group + " but not in this login: log out and in again";
  } else {
    text = "this user may not open it: the group " + e.group +
           " is missing; fix: sudo usermod -aG " + e.group + " \"$USER\", then log in again";
  }
  text += e.holder.empty() ? "; free" : "; in use by another program: " + e.holder;
  return text;
}

// The first `shown` ports by the names to use, and "..." for more.
std::string PortNames(const PortListing& listing, size_t shown) {
  if (listing.ports.empty()) return "none found";
  std::string names;
  for (size_t i = 0; i < listing.ports.size() && i < shown; ++i) {
    names += (i ? ", " : "") + NameToUse(listing.ports[i]);
  }
  // With shown at 0 no name precedes the dots, so the comma is left out.
  if (listing.ports.size() > shown) names += shown ? ", ..." : "...";
  return names;
}

// The port a Windows hint names: the first one found that is not one of
// the defaults COM1 and COM2 (an adapter most often comes later), or COM5 as
// a mere example.
std::string ExamplePort(const PortListing& listing) {
  for (const SerialPortEntry& e : listing.ports) {
    if (e.device != "COM1" && e.device != "COM2") return NameToUse(e);
  }
  return "COM5";
}

}  // namespace

// Adapters and modems count alike, so one ttyUSB and one ttyACM port together already give no
// answer. The result is a copy and does not depend on the listing afterwards.
std::optional<std::string> SoleUsbPort(const PortListing& listing, bool defaultHasUart) {
  if (defaultHasUart) return std::nullopt;
  const SerialPortEntry* found = nullptr;
  for (const SerialPortEntry& e : listing.ports) {
    if (!IsUsb(e.kind)) continue;
    if (found) return std::nullopt;  // two or more: the operator chooses
    found = &e;
  }
  if (!found) return std::nullopt;
  return NameToUse(*found);
}

// Compares the device name exactly and ignores stable names; a USB port under that name does not
// count.
bool ListsOtherThanUsb(const PortListing& listing, const std::string& device) {
  return std::any_of(listing.ports.begin(), listing.ports.end(), [&](const SerialPortEntry& e) {
    return e.device == device && !IsUsb(e.kind);
  });
}

std::vector<std::string> AdapterTrapLines(const PortListing& listing) {
  std::vector<std::string> lines;
  for (const TrappedAdapter& t : listing.trapped) {
    std::string line = "A USB serial chip " + t.chip + " (USB " + t.usbId +
                       ") is plugged in but has no serial port";
    line += t.boundTo.empty() ? ": no serial driver took it" : ": " + t.boundTo + " holds it";
    lines.push_back(line + ".");
  }
  // The brltty advice needs both a chip without a port and a sign of brltty on the machine; brltty
  // alone yields no lines.
  if (lines.empty() || !(listing.brlttyInstalled || listing.brlttyRunning)) return lines;
  lines.push_back(std::string("brltty (the braille display daemon) is ") +
                  (listing.brlttyRunning ? "running" : "installed") +
                  " and claims such chips when they are plugged in.");
  lines.push_back(
      "Fix: sudo apt-get remove brltty, or mask its udev rule: "
      "sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules; then plug the adapter in again.");
  return lines;
}

std::string PortListingText(const PortListing& listing, const ComMapping& com) {
  std::string out;
  if (listing.ports.empty()) {
    out += "No serial ports found on this machine.\n";
  } else {
    out += "Serial ports of this machine:\n";
  }
  for (const SerialPortEntry& e : listing.ports) {
    out += e.device + "  " + KindText(e) + "\n";
    if (!e.stableName.empty()) out += "    stable name: " + e.stableName + "\n";
    for (int i = 0; i < 2; ++i) {
      // The match is on the device, not the path, because a path may be a stable name that leads
      // to the port. Both numbers can mark the same port.
      if (com.devices[i] == e.device) out += "    COM" + std::to_string(i + 1) + " now\n";
    }
    if (listing.accessKnown) out += "    " + AccessText(e) + "\n";
  }
  if (listing.portsWithoutUart > 0) {
    out += "(" + std::to_string(listing.portsWithoutUart) +
           " on-board ttyS entries with no UART behind them are left out.)\n";
  }
  for (const std::string& line : AdapterTrapLines(listing)) out += line + "\n";
  for (int i = 0; i < 2; ++i) {
    const std::string name = "COM" + std::to_string(i + 1);
    out += name + ": " + com.paths[i];
    // Tested in order of precedence: with --port given and DOZIMETAR_COM1 set too, both flags are
    // true and the line must say --port, the one that won. The command line and the automatic
    // choice concern COM1 only, hence the tests of i.
    if (i == 0 && com.com1FromCommandLine) {
      out += " (--port)";
    } else if (com.fromSettings[i]) {
      out += " (DOZIMETAR_" + name + ")";
    } else if (i == 0 && !com.foundAutomatically.empty()) {
      out += " (" + com.foundAutomatically + ")";
    } else {
      out += " (the default)";
    }
    if (!com.problems[i].empty()) out += ": " + com.problems[i];
    out += "\n";
  }
  if (listing.windowsShell) {
    const std::string port = ExamplePort(listing);
    out += "Choose a port for one run with --port (dozimetar --port " + port +
           "), or with DOZIMETAR_COM1\n"
           "(or DOZIMETAR_COM2 and TAB on the main screen), for example, then start\n"
           "dozimetar in the same window:\n"
           "  cmd:         set DOZIMETAR_COM1=" +
           port + "\n  PowerShell:  $env:DOZIMETAR_COM1=\"" + port +
           "\"\n"
           "setx DOZIMETAR_COM1 " +
           port + " keeps it for every later start, the Start menu's included.\n";
    return PrintableLines(out);
  }
  const std::string example =
      listing.ports.empty() ? std::string("/dev/ttyUSB0") : NameToUse(listing.ports.front());
  out +=
      "Choose a port with DOZIMETAR_COM1=PATH (or DOZIMETAR_COM2=PATH and TAB on the main "
      "screen), for example: DOZIMETAR_COM1=" +
      example + " dozimetar, or for one run: dozimetar --port " + example + "\n";
  return PrintableLines(out);
}

// The value comPort counts from 0, so 0 gives DOZIMETAR_COM1 and offers TAB for COM2.
std::string PortChoiceLine(const PortListing& listing, int comPort) {
  const std::string variable = "DOZIMETAR_COM" + std::to_string(comPort + 1);
  const std::string tab = comPort == 0 ? ", or TAB for COM2" : ", or TAB for COM1";
  std::string line;
  if (listing.windowsShell) {
    // The cmd form, with as many ports as leave the line within the
    // console's 80 columns; --ports gives the PowerShell form too.
    const std::string hint = " - set " + variable + "=" + ExamplePort(listing) + " (cmd)" + tab;
    // Drops one name at a time until the line is under 80 characters. With COM10 to COM13 and
    // comPort 0, three names and the dots make 83, two names make 76, so the line lists COM10,
    // COM11 and "...".
    for (size_t shown = std::min<size_t>(listing.ports.size(), 3);; --shown) {
      line = "  ports: " + PortNames(listing, shown) + hint;
      // Stopping at 0 also keeps the unsigned count from wrapping round; the line is then used
      // whatever its length.
      if (line.size() < 80 || shown == 0) break;
    }
  } else {
    line = "  ports: " + PortNames(listing, 3) + " - choose one with " + variable + "=PATH" + tab;
  }
  if (!listing.trapped.empty()) {
    line += (listing.brlttyInstalled || listing.brlttyRunning)
                ? "; a USB serial chip is held by brltty: sudo apt-get remove brltty"
                : "; a USB serial chip has no serial driver";
  }
  return PrintableText(line);
}

}  // namespace dz
