// The Windows port listing under Wine: ports a test enters in a map key of
// its own are listed in port order, and a missing key lists none.
#include <gtest/gtest.h>
#include <windows.h>

// after windows.h
#include <devguid.h>
#include <setupapi.h>

#include "platform/win32/win32_port_list.h"
#include "ports/com_choice.h"

namespace dz {
namespace {

// A map key of each test's own: ctest runs the tests side by side.
std::wstring TestKey() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return L"SOFTWARE\\dozimetar-tests\\" + std::wstring(name.begin(), name.end());
}

class RegistryPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    testKey_ = TestKey();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, testKey_.c_str());
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, testKey_.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, testKey_.c_str());
  }
  void Map(const wchar_t* device, const wchar_t* port) {
    RegSetValueExW(key_, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                   static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  std::wstring testKey_;
};

TEST_F(RegistryPorts, ListsTheMappedPortsInPortOrder) {
  Map(L"\\Device\\Serial0", L"COM1");
  Map(L"\\Device\\Silabser0", L"COM10");
  Map(L"\\Device\\VCP0", L"COM7");
  const PortListing l = ListRegistryPorts(testKey_);
  ASSERT_EQ(l.ports.size(), 3u);
  EXPECT_EQ(l.ports[0].device, "COM1");
  EXPECT_EQ(l.ports[0].driver, "\\Device\\Serial0");
  EXPECT_EQ(l.ports[1].device, "COM7");
  EXPECT_EQ(l.ports[1].kind, SerialPortKind::UsbAdapter);  // the FTDI driver's VCP
  EXPECT_EQ(l.ports[2].device, "COM10");
  EXPECT_FALSE(l.accessKnown);

  ComMapping com;
  com.paths = com.devices = {"COM7", "COM2"};
  com.fromSettings = {true, false};
  const std::string text = PortListingText(l, com);
  EXPECT_NE(text.find("COM7  USB serial adapter, driver \\Device\\VCP0\n    COM1 now\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("may open"), std::string::npos) << text;
  EXPECT_NE(text.find("COM1: COM7 (DOZIMETAR_COM1)\n"), std::string::npos) << text;
  // The hints as cmd and PowerShell set a variable, naming a port found.
  EXPECT_NE(text.find("  cmd:         set DOZIMETAR_COM1=COM7\n"
                      "  PowerShell:  $env:DOZIMETAR_COM1=\"COM7\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("=PATH"), std::string::npos) << text;
  EXPECT_EQ(PortChoiceLine(l, 0),
            "  ports: COM1, COM7, COM10 - set DOZIMETAR_COM1=COM7 (cmd), or TAB for COM2");
}

// The main screen's line stays within the console's 80 columns however many
// ports there are and however long their names.
TEST(PortChoiceLineOnWindows, StaysWithin80Columns) {
  for (int count : {0, 1, 3, 4, 12}) {
    PortListing l;
    l.windowsShell = true;
    for (int i = 0; i < count; ++i) {
      SerialPortEntry e;
      e.device = "COM" + std::to_string(100 + i);
      l.ports.push_back(e);
    }
    for (int com : {0, 1}) {
      const std::string line = PortChoiceLine(l, com);
      SCOPED_TRACE(line);
      EXPECT_LT(line.size(), 80u);
      EXPECT_NE(line.find("set DOZIMETAR_COM" + std::to_string(com + 1) + "=COM"),
                std::string::npos);
      if (count > 0) {
        EXPECT_NE(line.find("COM100"), std::string::npos);
      }
    }
  }
}

// The serial driver's device name says what a port is; a friendly name with
// USB in it marks another maker's USB chip.
TEST_F(RegistryPorts, TheDriverSaysWhatKindOfPortItIs) {
  struct Case {
    const wchar_t* device;
    const wchar_t* port;
    SerialPortKind kind;
  } const cases[] = {
      {L"\\Device\\Serial0", L"COM1", SerialPortKind::OnBoardUart},
      {L"\\Device\\VCP0", L"COM3", SerialPortKind::UsbAdapter},
      {L"\\Device\\Silabser0", L"COM4", SerialPortKind::UsbAdapter},
      {L"\\Device\\ProlificSerial0", L"COM5", SerialPortKind::UsbAdapter},
      {L"\\Device\\USBSER000", L"COM6", SerialPortKind::UsbModem},
      {L"\\Device\\BthModem0", L"COM8", SerialPortKind::Other},
  };
  for (const Case& c : cases) Map(c.device, c.port);
  const PortListing l = ListRegistryPorts(testKey_);
  ASSERT_EQ(l.ports.size(), std::size(cases));
  for (size_t i = 0; i < l.ports.size(); ++i) {
    SCOPED_TRACE(l.ports[i].device);
    EXPECT_EQ(l.ports[i].kind, cases[i].kind);
  }
}

// A port of the Ports class, as a driver enters it: Device Manager's
// friendly name, and the port's name in its device key.  Removed again at
// the end of the test.
class PortDevice {
 public:
  PortDevice(const wchar_t* port, const wchar_t* friendly) {
    set_ = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    info_.cbSize = sizeof info_;
    made_ = set_ != INVALID_HANDLE_VALUE &&
            SetupDiCreateDeviceInfoW(set_, L"PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                     DICD_GENERATE_ID, &info_) &&
            SetupDiRegisterDeviceInfo(set_, &info_, 0, nullptr, nullptr, nullptr) &&
            SetupDiSetDeviceRegistryPropertyW(
                set_, &info_, SPDRP_FRIENDLYNAME, reinterpret_cast<const BYTE*>(friendly),
                static_cast<DWORD>((wcslen(friendly) + 1) * sizeof(wchar_t)));
    if (!made_) return;
    HKEY key =
        SetupDiCreateDevRegKeyW(set_, &info_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    made_ =
        key != INVALID_HANDLE_VALUE &&
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                       static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    if (key != INVALID_HANDLE_VALUE) RegCloseKey(key);
  }
  ~PortDevice() {
    if (set_ == INVALID_HANDLE_VALUE) return;
    SetupDiRemoveDevice(set_, &info_);
    SetupDiDestroyDeviceInfoList(set_);
  }
  bool made() const { return made_; }

 private:
  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA info_{};
  bool made_ = false;
};

// One USB serial adapter and COM1 no port of its own: COM1 is the adapter,
// and --ports names it by the name Device Manager shows.
TEST_F(RegistryPorts, TheOnlyUsbAdapterIsCom1AndIsNamedAsDeviceManagerNamesIt) {
  const PortDevice device(L"COM57", L"USB-SERIAL CH340 (COM57)");
  ASSERT_TRUE(device.made()) << GetLastError();
  Map(L"\\Device\\CH341SER0", L"COM57");  // a driver of its own: the name says USB
  const PortListing l = ListRegistryPorts(testKey_);
  ASSERT_EQ(l.ports.size(), 1u);
  EXPECT_EQ(l.ports[0].friendlyName, "USB-SERIAL CH340 (COM57)");
  EXPECT_EQ(l.ports[0].kind, SerialPortKind::UsbAdapter);

  Settings settings =
      ReadSettings([](const char*) { return nullptr; }, true, nullptr, kWindowsDevices);
  ComChoice choice;
  choice.defaultIsPort = ListsOtherThanUsb(l, settings.com1);
  choice.defaultIsNoPort = "no other port is COM1";
  const ComMapping com = ChooseComPorts(settings, choice, l);
  EXPECT_EQ(settings.com1, "COM57");
  EXPECT_EQ(settings.com1Found, "COM57");
  const std::string text = PortListingText(l, com);
  EXPECT_NE(
      text.find("COM57  USB-SERIAL CH340 (COM57), driver \\Device\\CH341SER0\n    COM1 now\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("COM1: COM57 (the only USB serial port; no other port is COM1)\n"),
            std::string::npos)
      << text;
}

TEST_F(RegistryPorts, AMissingMapListsNone) {
  const PortListing l = ListRegistryPorts(testKey_ + L"\\NoSuchKey");
  EXPECT_TRUE(l.ports.empty());
}

}  // namespace
}  // namespace dz
