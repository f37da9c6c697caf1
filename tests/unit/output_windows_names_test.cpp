// The names Windows reads as devices, drives and network paths, as a table:
// both separators, any case, any extension.
#include <gtest/gtest.h>

#include "output/windows_names.h"

namespace dz {
namespace {

// Puts each path through three separate questions (device name, network path, drive letter) and
// checks all three answers on every row, so a row also pins what must not be recognised. A second
// test covers the wording given for a device name.
TEST(WindowsNames, DevicesDrivesAndNetworkPaths) {
  struct Case {
    const char* path;
    // Upper case without folder or extension, empty for no device: "C:/izvoz/Prn.csv" gives "PRN".
    // One digit from 1 to 9 must follow COM or LPT, so COM0 and COM10 give none.
    const char* device;
    bool unc;
    // Upper-cased, or 0 for none; "c:aux" needs no separator after the colon.
    char drive;
  } const cases[] = {
      {"today.csv", "", false, 0},
      {"CON", "CON", false, 0},
      {"con", "CON", false, 0},
      {"PRN.csv", "PRN", false, 0},
      {"AUX.KEX", "AUX", false, 0},
      {"nul.tar.gz", "NUL", false, 0},
      {"NUL .txt", "NUL", false, 0},
      {"COM3.csv", "COM3", false, 0},
      {"lpt9", "LPT9", false, 0},
      {"COM0.csv", "", false, 0},
      {"COM10.csv", "", false, 0},
      {"CONSOLE.csv", "", false, 0},
      {"PRNX", "", false, 0},
      {"C:\\izvoz\\prn.csv", "PRN", false, 'C'},
      {"C:/izvoz/Prn.csv", "PRN", false, 'C'},
      {"c:aux", "AUX", false, 'C'},
      {"sub\\con\\x.csv", "", false, 0},  // a folder of that name is no device
      {"Q:\\reg.sqlite", "", false, 'Q'},
      {"..\\arh\\x.sqlite", "", false, 0},
      {"\\\\server\\share\\reg.sqlite", "", true, 0},
      {"//server/share/reg.sqlite", "", true, 0},
      {"\\\\?\\UNC\\server\\share\\reg.sqlite", "", true, 0},
      {"\\\\?\\C:\\long\\reg.sqlite", "", false, 0},
      {"\\\\.\\COM12", "", false, 0},
      {"\\\\", "", false, 0},
      {"/srv/dozimetri/archive.sqlite", "", false, 0},
      {"C:\\Users\\Public\\Documents\\dozimetar\\ša\\đurđa.sqlite", "", false, 'C'},
  };
  for (const Case& c : cases) {
    // Names the failing row, since all rows share the same three checks.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WindowsDeviceName(c.path), c.device);
    EXPECT_EQ(IsUncPath(c.path), c.unc);
    EXPECT_EQ(DriveLetterOf(c.path), c.drive);
  }
}

TEST(WindowsNames, EachDeviceSaysWhatItIs) {
  EXPECT_EQ(WindowsDeviceKind("CON"), "the console");
  EXPECT_EQ(WindowsDeviceKind("NUL"), "the null device");
  EXPECT_EQ(WindowsDeviceKind("PRN"), "a printer port");
  EXPECT_EQ(WindowsDeviceKind("LPT2"), "a printer port");
  EXPECT_EQ(WindowsDeviceKind("AUX"), "a serial port");
  EXPECT_EQ(WindowsDeviceKind("COM3"), "a serial port");
}

}  // namespace
}  // namespace dz
