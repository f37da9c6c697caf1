// Which port is COM1 for a run: --port, then DOZIMETAR_COM1, then the only
// USB serial port where the default COM1 is no port, then the default; the
// same rule for Linux's device paths and Windows' COM names.
#include <gtest/gtest.h>

#include "ports/com_choice.h"

namespace dz {
namespace {

// Runs the port choice and the --port parser over tables of cases, with no real serial port.
// Made-up entries form a listing, ChooseComPorts picks a port from settings, argument and listing,
// and PortListingText then has to name that port and the reason for it. The listing must be filled
// first, and the choice writes its result back into the settings.
SerialPortEntry Port(const char* device, SerialPortKind kind) {
  SerialPortEntry e;
  e.device = device;
  e.kind = kind;
  return e;
}

TEST(ChooseComPorts, CommandLineThenSettingThenTheOnlyUsbPortThenTheDefault) {
  const SerialPortEntry usb = Port("COM7", SerialPortKind::UsbAdapter);
  const SerialPortEntry modem = Port("COM9", SerialPortKind::UsbModem);
  const SerialPortEntry board = Port("COM1", SerialPortKind::OnBoardUart);
  struct Case {
    const char* name;
    // Empty means no --port, the same value FindPortArgument gives when the option is absent.
    const char* portArgument;
    const char* com1Setting;  // DOZIMETAR_COM1, or null
    std::vector<SerialPortEntry> ports;
    const char* com1;
    // Searched for as a substring, so a row may give only the part that matters to it.
    const char* source;  // how --ports says it was chosen
  } const cases[] = {
      {"one adapter, no COM1",
       "",
       nullptr,
       {usb},
       "COM7",
       "COM1: COM7 (the only USB serial port; no other port is COM1)"},
      {"one modem-class device", "", nullptr, {modem}, "COM9", "(the only USB serial port;"},
      {"COM1 on the board stays", "", nullptr, {board, usb}, "COM1", "COM1: COM1 (the default)"},
      {"two adapters: the operator chooses",
       "",
       nullptr,
       {usb, modem},
       "COM1",
       "COM1: COM1 (the default)"},
      {"the setting", "", "COM3", {usb}, "COM3", "COM1: COM3 (DOZIMETAR_COM1)"},
      {"--port ahead of the setting", "COM12", "COM3", {usb}, "COM12", "COM1: COM12 (--port)"},
      {"--port with no port found", "COM12", nullptr, {}, "COM12", "COM1: COM12 (--port)"},
      {"the adapter is COM1 already",
       "",
       nullptr,
       {Port("COM1", SerialPortKind::UsbAdapter)},
       "COM1",
       "COM1: COM1 (the default)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    // A setting of COM1 and no setting give the same text here; only choice.named below tells them
    // apart.
    settings.com1 = c.com1Setting ? c.com1Setting : "COM1";
    settings.com2 = "COM2";
    PortListing listing;
    listing.ports = c.ports;
    listing.windowsShell = true;
    ComChoice choice;
    choice.portArgument = c.portArgument;
    choice.named = {c.com1Setting != nullptr, false};
    choice.defaultIsPort = ListsOtherThanUsb(listing, "COM1");
    choice.defaultIsNoPort = "no other port is COM1";
    const ComMapping com = ChooseComPorts(settings, choice, listing);
    EXPECT_EQ(settings.com1, c.com1);
    EXPECT_EQ(com.paths[0], c.com1);
    // Both records of an automatic choice must be filled together or stay empty together.
    EXPECT_EQ(settings.com1Found.empty(), com.foundAutomatically.empty());
    const std::string text = PortListingText(listing, com);
    EXPECT_NE(text.find(c.source), std::string::npos) << text;
  }
}

// A repeated --port takes the last value; an empty value or another option such as --station in
// its place counts as missing.
TEST(FindPortArgument, NamesThePortOrSaysWhatIsMissing) {
  struct Case {
    std::vector<const char*> args;
    const char* name;
    bool error;
  } const cases[] = {
      {{"/2"}, "", false},
      {{"--port", "COM5"}, "COM5", false},
      {{"--port", "/dev/ttyUSB1", "--station"}, "/dev/ttyUSB1", false},
      {{"--port", "COM5", "--port", "COM6"}, "COM6", false},
      {{"--port"}, "", true},
      {{"--port", ""}, "", true},
      {{"--port", "--station"}, "", true},
  };
  for (const Case& c : cases) {
    // The rows hold no program name, so the search must begin at index 0. The cast only fits
    // argv's type: the strings are literals and must not be written to.
    std::vector<char*> args;
    for (const char* a : c.args) args.push_back(const_cast<char*>(a));
    const PortArgument port = FindPortArgument(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(port.name, c.name) << c.args.size();
    EXPECT_EQ(!port.error.empty(), c.error) << c.args.size();
  }
}

}  // namespace
}  // namespace dz
