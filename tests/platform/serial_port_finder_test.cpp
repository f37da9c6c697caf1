// The port listing read from a made-up machine: a folder holding the parts of
// /sys, /dev, /proc and /etc that the finder reads, built the way the kernel
// and udev lay them out.  No device is opened.
#include "platform/linux/serial_port_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dz {
namespace {

namespace fs = std::filesystem;

// Builds a small directory tree that stands for a Linux machine and checks what the port finder
// makes of it. A test adds chips, on-board ports and processes, then passes Search() to
// ListSerialPorts, whose PortListing feeds PortListingText, PortChoiceLine and AdapterTrapLines.
// Search() carries the tree's root and a made-up user, so the results do not depend on the host's
// ports or login. Some tests change the tree halfway and list again to see the difference. The
// last test skips the tree and fills a PortListing by hand.
class FakeMachine {
 public:
  FakeMachine() {
    char pattern[] = "/tmp/dz-ports-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ + "/sys/class/tty");
    fs::create_directories(root_ + "/sys/bus/usb/devices");
    fs::create_directories(root_ + "/dev/serial/by-id");
    fs::create_directories(root_ + "/proc");
    fs::create_directories(root_ + "/etc");
    // The member list of dialout, gid 20, is empty, so anna is not in the group that owns the fake
    // devices until a test rewrites this file.
    Write("/etc/group", "root:x:0:\ndialout:x:20:\nanna:x:1000:\n");
  }
  // remove_all deletes symbolic links without following them, so a link in the tree to a real path
  // such as /dev/ttyUSB0 leaves the host's device alone.
  ~FakeMachine() { fs::remove_all(root_); }

  // A USB serial chip on port `usb` ("1-2") with one interface bound to
  // `driver`; with a tty name, the tty below it as usb-serial makes it.
  void AddUsbChip(const std::string& usb, const std::string& vid, const std::string& pid,
                  const std::string& maker, const std::string& driver,
                  const std::string& tty = "") {
    const std::string dev = "/sys/devices/pci0000:00/usb1/" + usb;
    const std::string intf = dev + "/" + usb + ":1.0";
    fs::create_directories(root_ + intf);
    Write(dev + "/idVendor", vid + "\n");
    Write(dev + "/idProduct", pid + "\n");
    Write(dev + "/manufacturer", maker + "\n");
    Write(dev + "/product", "USB Serial\n");
    Write(dev + "/serial", "A1B2\n");
    // The target is relative so that it resolves inside the tree: from /sys/bus/usb/devices three
    // steps up give /sys, then devices/pci0000:00/usb1/1-2.
    Link("../../../devices/pci0000:00/usb1/" + usb, "/sys/bus/usb/devices/" + usb);
    if (!driver.empty()) AddDriver(intf, driver);
    if (tty.empty()) return;
    std::string ttyDev = intf;
    // For ttyUSB0 the tty hangs below 1-2:1.0/ttyUSB0, which has its own driver link, ch341-uart
    // for ch341; a ttyACM0 hangs straight below the interface and so has only the interface's
    // driver.
    if (tty.rfind("ttyUSB", 0) == 0) {  // usb-serial puts a port device between
      ttyDev = intf + "/" + tty;
      fs::create_directories(root_ + ttyDev);
      AddDriver(ttyDev, driver + "-uart");
    }
    fs::create_directories(root_ + ttyDev + "/tty/" + tty);
    Link("../../devices/pci0000:00/usb1/" + ttyDev.substr(ttyDev.find(usb)) + "/tty/" + tty,
         "/sys/class/tty/" + tty);
    Link("../..", ttyDev + "/tty/" + tty + "/device");
    AddDevice(tty);
    // The serial number is A1B2 for every chip, so two chips with a tty need different makers; an
    // equal name would make create_symlink throw.
    Link("../../" + tty, "/dev/serial/by-id/usb-" + maker + "_USB_Serial_A1B2-if00-port0");
  }

  // An on-board port; `type` 0 is a ttyS entry with no UART behind it.
  void AddOnBoard(const std::string& tty, int type) {
    const std::string dev = "/sys/devices/platform/serial8250/" + tty;
    fs::create_directories(root_ + dev + "/tty/" + tty);
    Link("../../devices/platform/serial8250/" + tty + "/tty/" + tty, "/sys/class/tty/" + tty);
    Link("../..", dev + "/tty/" + tty + "/device");
    // This path runs through the link made above, so the file lands in the device's own directory.
    // Written before the link, it would create a real directory in that place and Link would
    // throw.
    Write("/sys/class/tty/" + tty + "/type", std::to_string(type) + "\n");
    AddDevice(tty);
  }

  // A process with the device open.
  void AddProcess(int pid, const std::string& comm, const std::string& device) {
    const std::string dir = "/proc/" + std::to_string(pid);
    fs::create_directories(root_ + dir + "/fd");
    Write(dir + "/comm", comm + "\n");
    if (!device.empty()) Link(device, dir + "/fd/3");
  }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(root_ + path).parent_path());
    std::ofstream(root_ + path) << text;
  }
  void Chmod(const std::string& path, mode_t mode, gid_t gid) {
    ::chmod((root_ + path).c_str(), mode);
    // Giving a file to uid 0 needs the right to change owners, so these tests have to run with
    // root's privileges; without them the failure is recorded and the test goes on.
    if (::chown((root_ + path).c_str(), 0, gid) != 0) ADD_FAILURE() << "chown " << path;
  }

  // Describes anna as she is logged in: uid 1000 and group 1000 only. Pid 1 stands for the program
  // itself, so a process added under that number does not count as another holder.
  PortSearch Search() const {
    PortSearch s;
    s.root = root_;
    s.uid = 1000;
    s.groups = {1000};
    s.userName = "anna";
    s.self = 1;
    return s;
  }

 private:
  // The driver directory goes under usb-serial even for names such as usbfs or cdc_acm; the last
  // component of the link's target is what tells drivers apart.
  void AddDriver(const std::string& dir, const std::string& driver) {
    fs::create_directories(root_ + "/sys/bus/usb-serial/drivers/" + driver);
    Link(RelativeTo(dir + "/driver", "/sys/bus/usb-serial/drivers/" + driver), dir + "/driver");
  }
  void AddDevice(const std::string& tty) {
    Write("/dev/" + tty, "");
    Chmod("/dev/" + tty, 0666, 20);
  }
  void Link(const std::string& target, const std::string& at) {
    fs::create_directories(fs::path(root_ + at).parent_path());
    fs::create_symlink(target, root_ + at);
  }
  // Works on the text alone, starting from the directory that holds the link: from 1-2:1.0 five
  // steps up reach /sys, giving ../../../../../bus/usb-serial/drivers/ch341.
  static std::string RelativeTo(const std::string& from, const std::string& to) {
    return fs::path(to).lexically_relative(fs::path(from).parent_path()).string();
  }

  std::string root_;
};

// ttyS1 and ttyS10 have type 0 and are counted instead of listed, which leaves three ports in the
// order USB adapter, USB modem, on-board UART.
TEST(SerialPortFinder, OneOfEachKindWithTheirNamesAndTheUartlessLeftOut) {
  FakeMachine m;
  m.AddUsbChip("1-2", "1a86", "7523", "QinHeng", "ch341", "ttyUSB0");
  m.AddUsbChip("1-3", "2341", "0043", "Arduino", "cdc_acm", "ttyACM0");
  m.AddOnBoard("ttyS0", 4);
  m.AddOnBoard("ttyS1", 0);
  m.AddOnBoard("ttyS10", 0);

  const PortListing l = ListSerialPorts(m.Search());
  ASSERT_EQ(l.ports.size(), 3u);
  EXPECT_EQ(l.portsWithoutUart, 2);
  const SerialPortEntry& usb = l.ports[0];
  EXPECT_EQ(usb.device, "/dev/ttyUSB0");
  EXPECT_EQ(usb.kind, SerialPortKind::UsbAdapter);
  EXPECT_EQ(usb.driver, "ch341-uart");
  EXPECT_EQ(usb.usbId, "1a86:7523");
  EXPECT_EQ(usb.maker, "QinHeng");
  EXPECT_EQ(usb.serialNumber, "A1B2");
  EXPECT_EQ(usb.stableName, "/dev/serial/by-id/usb-QinHeng_USB_Serial_A1B2-if00-port0");
  EXPECT_EQ(l.ports[1].kind, SerialPortKind::UsbModem);
  EXPECT_EQ(l.ports[1].driver, "cdc_acm");
  EXPECT_EQ(l.ports[2].kind, SerialPortKind::OnBoardUart);
  EXPECT_EQ(l.ports[2].uartType, "16550A");
  EXPECT_TRUE(l.trapped.empty());

  ComMapping com;
  com.paths = {"/dev/ttyS0", "/dev/ttyS1"};
  com.devices = com.paths;
  const std::string text = PortListingText(l, com);
  EXPECT_NE(text.find("/dev/ttyUSB0  USB serial adapter, driver ch341-uart, USB 1a86:7523, "
                      "QinHeng USB Serial, serial number A1B2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("/dev/ttyS0  on-board UART 16550A\n    COM1 now\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("(2 on-board ttyS entries with no UART behind them are left out.)"),
            std::string::npos);
  EXPECT_NE(text.find("COM1: /dev/ttyS0 (the default)\n"), std::string::npos);
}

TEST(SerialPortFinder, AnEmptyMachineListsNoneAndStillSaysHowToChoose) {
  FakeMachine m;
  const PortListing l = ListSerialPorts(m.Search());
  EXPECT_TRUE(l.ports.empty());
  ComMapping com;
  com.paths = com.devices = {"/dev/ttyS0", "/dev/ttyS1"};
  const std::string text = PortListingText(l, com);
  EXPECT_EQ(text.rfind("No serial ports found on this machine.\n", 0), 0u) << text;
  EXPECT_NE(text.find("Choose a port with DOZIMETAR_COM1=PATH"), std::string::npos);
  EXPECT_EQ(PortChoiceLine(l, 0),
            "  ports: none found - choose one with DOZIMETAR_COM1=PATH, or TAB for COM2");
}

// COM1 is the adapter only when it is the one USB port and ttyS0 is empty.
TEST(SerialPortFinder, TheSoleUsbAdapterIsComOneOnlyWithoutAUartAndWithoutAChoice) {
  struct Case {
    const char* what;
    int adapters;
    int ttyS0Type;  // -1: no ttyS0 at all
    bool chosen;
  };
  const Case cases[] = {
      {"one adapter, ttyS0 without UART", 1, 0, true},
      {"one adapter, no ttyS0", 1, -1, true},
      {"one adapter, ttyS0 with a UART", 1, 4, false},
      {"two adapters", 2, 0, false},
      {"no adapter", 0, 0, false},
  };
  for (const Case& c : cases) {
    FakeMachine m;
    if (c.adapters >= 1) m.AddUsbChip("1-2", "0403", "6001", "FTDI", "ftdi_sio", "ttyUSB0");
    if (c.adapters >= 2) m.AddUsbChip("1-3", "10c4", "ea60", "Silabs", "cp210x", "ttyUSB1");
    if (c.ttyS0Type >= 0) m.AddOnBoard("ttyS0", c.ttyS0Type);
    const PortSearch s = m.Search();
    // The second argument says whether ttyS0 has a UART; type 4 makes it true, and then even a
    // sole adapter is not chosen.
    const auto chosen = SoleUsbPort(ListSerialPorts(s), HasUart(s, "/dev/ttyS0"));
    EXPECT_EQ(chosen.has_value(), c.chosen) << c.what;
    if (c.chosen && chosen) {
      EXPECT_EQ(*chosen, "/dev/serial/by-id/usb-FTDI_USB_Serial_A1B2-if00-port0") << c.what;
      EXPECT_EQ(DeviceBehind(s, *chosen), "/dev/ttyUSB0") << c.what;
    }
  }
}

// Of the three processes, pid 1 is the program itself and bash has another device open, which
// leaves minicom as the holder.
TEST(SerialPortFinder, APortAnotherProgramHoldsNamesIt) {
  FakeMachine m;
  m.AddUsbChip("1-2", "067b", "2303", "Prolific", "pl2303", "ttyUSB0");
  m.AddProcess(4242, "minicom", "/dev/ttyUSB0");
  m.AddProcess(1, "dozimetar", "/dev/ttyUSB0");  // this process itself
  m.AddProcess(77, "bash", "/dev/pts/0");
  const PortListing l = ListSerialPorts(m.Search());
  ASSERT_EQ(l.ports.size(), 1u);
  EXPECT_EQ(l.ports[0].holder, "minicom (pid 4242)");
  ComMapping com;
  com.paths = com.devices = {"/dev/ttyUSB0", "/dev/ttyS1"};
  EXPECT_NE(PortListingText(l, com).find("in use by another program: minicom (pid 4242)"),
            std::string::npos);
}

// Follows one port of mode 0660 through three states: anna is not in dialout, she is in the group
// file but not in her login's groups, and she is in both. Only in the last may she open it.
TEST(SerialPortFinder, APortThisUserMayNotOpenNamesTheGroupAndTheFix) {
  FakeMachine m;
  m.AddUsbChip("1-2", "1a86", "7523", "QinHeng", "ch341", "ttyUSB0");
  m.Chmod("/dev/ttyUSB0", 0660, 20);
  PortListing l = ListSerialPorts(m.Search());
  ASSERT_EQ(l.ports.size(), 1u);
  EXPECT_FALSE(l.ports[0].mayOpen);
  EXPECT_EQ(l.ports[0].group, "dialout");
  EXPECT_FALSE(l.ports[0].listedInGroup);
  ComMapping com;
  com.paths = com.devices = {"/dev/ttyS0", "/dev/ttyS1"};
  EXPECT_NE(PortListingText(l, com).find(
                "the group dialout is missing; fix: sudo usermod -aG dialout \"$USER\", "
                "then log in again"),
            std::string::npos);

  // Already added to the group, but this login still has the old groups.
  m.Write("/etc/group", "dialout:x:20:anna\n");
  l = ListSerialPorts(m.Search());
  EXPECT_TRUE(l.ports[0].listedInGroup);
  EXPECT_NE(PortListingText(l, com).find("log out and in again"), std::string::npos);

  // In the group in this login: allowed.
  PortSearch s = m.Search();
  // The login's groups decide, not the file: adding gid 20 here changes mayOpen while /etc/group
  // stays the same.
  s.groups.push_back(20);
  EXPECT_TRUE(ListSerialPorts(s).ports[0].mayOpen);
}

// Both chips lack a tty, but only 1a86:7523 counts as trapped, because 046d:c52b is not taken for
// a serial chip.
TEST(SerialPortFinder, AChipBrlttyTookIsNamedWithTheFix) {
  FakeMachine m;
  m.AddUsbChip("1-2", "1a86", "7523", "QinHeng", "usbfs");    // claimed, no tty
  m.AddUsbChip("1-4", "046d", "c52b", "Logitech", "usbhid");  // no serial chip at all
  m.Write("/usr/bin/brltty", "");
  PortListing l = ListSerialPorts(m.Search());
  ASSERT_EQ(l.trapped.size(), 1u);
  EXPECT_EQ(l.trapped[0].chip, "CH340/CH341");
  EXPECT_EQ(l.trapped[0].boundTo, "usbfs");
  EXPECT_TRUE(l.brlttyInstalled);
  EXPECT_FALSE(l.brlttyRunning);
  const std::vector<std::string> lines = AdapterTrapLines(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "A USB serial chip CH340/CH341 (USB 1a86:7523) is plugged in but has no serial port: "
            "usbfs holds it.");
  EXPECT_NE(lines[1].find("brltty (the braille display daemon) is installed"), std::string::npos);
  EXPECT_NE(lines[2].find("sudo apt-get remove brltty"), std::string::npos);
  EXPECT_NE(lines[2].find("/etc/udev/rules.d/85-brltty.rules"), std::string::npos);
  EXPECT_NE(PortChoiceLine(l, 0).find("held by brltty: sudo apt-get remove brltty"),
            std::string::npos);

  // Without a device the process has no fd entries; its comm alone marks the daemon as running, as
  // the file /usr/bin/brltty alone marks it as installed.
  m.AddProcess(300, "brltty", "");
  EXPECT_TRUE(ListSerialPorts(m.Search()).brlttyRunning);
}

// Index 1 selects COM2, so the line offers DOZIMETAR_COM2 and TAB for COM1. The fourth port
// becomes "...", and a port with a stable name is shown by that name, the others by their device.
TEST(SerialPortFinder, TheChoiceLineNamesAtMostThreePorts) {
  PortListing l;
  for (const char* d : {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyS1"}) {
    SerialPortEntry e;
    e.device = d;
    l.ports.push_back(e);
  }
  l.ports[0].stableName = "/dev/serial/by-id/usb-FTDI-if00-port0";
  EXPECT_EQ(PortChoiceLine(l, 1),
            "  ports: /dev/serial/by-id/usb-FTDI-if00-port0, /dev/ttyUSB1, /dev/ttyS0, ... - "
            "choose one with DOZIMETAR_COM2=PATH, or TAB for COM1");
  l.ports.resize(2);
  EXPECT_EQ(PortChoiceLine(l, 0),
            "  ports: /dev/serial/by-id/usb-FTDI-if00-port0, /dev/ttyUSB1 - choose one with "
            "DOZIMETAR_COM1=PATH, or TAB for COM2");
}

}  // namespace
}  // namespace dz
