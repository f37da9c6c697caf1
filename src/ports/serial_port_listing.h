// The serial ports a machine has, as the operating system's part finds them
// (sysfs and /dev on Linux, the registry on Windows), and the words the
// program uses for them: the `--ports` listing and the one-line hint on the
// main screen when a port cannot be opened or gives no answer.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dz {

enum class SerialPortKind {
  UsbAdapter,   // a USB-serial converter (ttyUSB: FTDI, CH340, CP210x, PL2303...)
  UsbModem,     // a USB device of the modem class (ttyACM)
  OnBoardUart,  // a UART on the board or a card (ttyS with a UART behind it)
  NoUart,       // a ttyS entry the kernel keeps with no UART behind it
  Other,        // any other serial device (Windows: whatever the registry names)
};

struct SerialPortEntry {
  std::string device;      // "/dev/ttyUSB0", "COM3"
  std::string stableName;  // "/dev/serial/by-id/usb-..." where udev made one
  SerialPortKind kind = SerialPortKind::Other;
  std::string driver;        // "ch341-uart", "cdc_acm", "serial"
  std::string usbId;         // "1a86:7523"
  std::string maker;         // USB manufacturer string
  std::string product;       // USB product string
  std::string serialNumber;  // USB serial number
  std::string uartType;      // "16550A" for an on-board UART
  std::string friendlyName;  // Windows' name for it
  // Whether this user may open it; when not, the group that would allow it
  // ("dialout") and whether the user is listed in it already (and only has
  // to log in again).
  bool mayOpen = true;
  std::string group;
  bool listedInGroup = false;
  std::string holder;  // "minicom (pid 4242)" when another program has it open
};

// A USB serial chip that is plugged in but has no serial port: its interface
// is bound to no serial driver (the braille display daemon brltty takes
// CH340 and CP210x chips this way the moment they are plugged in).
struct TrappedAdapter {
  std::string usbId;    // "1a86:7523"
  std::string chip;     // "CH340/CH341"
  std::string boundTo;  // the driver that holds its interface, or empty
};

struct PortListing {
  std::vector<SerialPortEntry> ports;  // ttyS entries with no UART are left out
  int portsWithoutUart = 0;            // ...and counted here
  std::vector<TrappedAdapter> trapped;
  bool brlttyInstalled = false;
  bool brlttyRunning = false;
  // Whether mayOpen and holder were found out (not on Windows, where only
  // opening a port tells).
  bool accessKnown = true;
  // Whether the hints name COM ports the way cmd and PowerShell set a
  // variable (Windows), rather than the way a POSIX shell does.
  bool windowsShell = false;
};

// What COM1 and COM2 are now and how they were chosen.
struct ComMapping {
  std::array<std::string, 2> paths;
  std::array<std::string, 2> devices;   // the device each path leads to ("/dev/ttyUSB0")
  std::array<bool, 2> fromSettings{};   // named by DOZIMETAR_COM1 / DOZIMETAR_COM2
  bool com1FromCommandLine = false;     // named by --port, ahead of DOZIMETAR_COM1
  std::string foundAutomatically;       // why COM1 is a USB adapter, or empty
  std::array<std::string, 2> problems;  // why a path cannot be a port ("does not exist"), or empty
};

// The listing service of the platform.
class PortDirectory {
 public:
  virtual ~PortDirectory() = default;
  virtual PortListing List() = 0;
};

// The only USB serial adapter or modem of the listing when the default COM1
// has no UART behind it (or is missing): its stable name, else its device.
// Empty when there is none, or more than one to choose from.
std::optional<std::string> SoleUsbPort(const PortListing& listing, bool defaultHasUart);

// Whether the listing holds `device` as a port that is no USB serial port
// (Windows' COM1 on the board): the default COM1 is then kept, as a ttyS0
// with a UART is on Linux.
bool ListsOtherThanUsb(const PortListing& listing, const std::string& device);

// The text of `dozimetar --ports`, lines ending in '\n'.
std::string PortListingText(const PortListing& listing, const ComMapping& com);

// One line for the main screen: the ports that exist (at most three, then
// "...") and how to choose one; the brltty trap when a chip is caught.
std::string PortChoiceLine(const PortListing& listing, int comPort);

// The lines that say what holds a USB serial chip and how to free it; empty
// when no chip is caught.
std::vector<std::string> AdapterTrapLines(const PortListing& listing);

}  // namespace dz
