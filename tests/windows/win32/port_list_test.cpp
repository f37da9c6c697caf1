// The Windows port listing under Wine: ports a test enters in a map key of
// its own are listed in port order, and a missing key lists none.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win32_port_list.h"

namespace dz {
namespace {

const wchar_t kTestKey[] = L"SOFTWARE\\dozimetar-tests\\SERIALCOMM";

class RegistryPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\dozimetar-tests");
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\dozimetar-tests");
  }
  void Map(const wchar_t* device, const wchar_t* port) {
    RegSetValueExW(key_, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                   static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
};

TEST_F(RegistryPorts, ListsTheMappedPortsInPortOrder) {
  Map(L"\\Device\\Serial0", L"COM1");
  Map(L"\\Device\\Silabser0", L"COM10");
  Map(L"\\Device\\VCP0", L"COM7");
  const PortListing l = ListRegistryPorts(kTestKey);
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

TEST_F(RegistryPorts, AMissingMapListsNone) {
  const PortListing l = ListRegistryPorts(L"SOFTWARE\\dozimetar-tests\\NoSuchKey");
  EXPECT_TRUE(l.ports.empty());
}

}  // namespace
}  // namespace dz
