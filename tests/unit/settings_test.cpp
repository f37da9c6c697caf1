// The settings from the environment: each system's devices when nothing is
// named, what a variable names instead, and values that make no sense
// replaced by the default with a warning.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace dz {
namespace {

// Runs ReadSettings on a map in place of the process environment, so no test depends on the
// variables of the machine it runs on.
Settings Read(const std::map<std::string, std::string>& env, const DeviceDefaults& devices,
              std::string* warnings = nullptr) {
  return ReadSettings(
      [&](const char* name) -> const char* {
        const auto it = env.find(name);
        // As with getenv, a name that is not set gives a null pointer and one set to nothing gives
        // an empty string, so both can be tested.
        return it == env.end() ? nullptr : it->second.c_str();
      },
      false, warnings, devices);
}

TEST(Settings, EachSystemsDevicesUnlessTheEnvironmentNamesOthers) {
  struct Case {
    const DeviceDefaults& devices;
    std::map<std::string, std::string> env;
    const char *com1, *com2, *lpt1, *lpt2;
  } const cases[] = {
      {kPosixDevices, {}, "/dev/ttyS0", "/dev/ttyS1", "|lp", "|lp"},
      {kWindowsDevices, {}, "COM1", "COM2", "printer", "printer"},
      // An empty variable names nothing.
      {kWindowsDevices,
       {{"DOZIMETAR_COM1", ""}, {"DOZIMETAR_LPT2", ""}},
       "COM1",
       "COM2",
       "printer",
       "printer"},
      {kPosixDevices,
       {{"DOZIMETAR_COM1", "/dev/ttyUSB0"}, {"DOZIMETAR_LPT1", "IZLAZ.PRN"}},
       "/dev/ttyUSB0",
       "/dev/ttyS1",
       "IZLAZ.PRN",
       "|lp"},
      {kWindowsDevices,
       {{"DOZIMETAR_COM2", "COM7"}, {"DOZIMETAR_LPT2", "|print"}},
       "COM1",
       "COM7",
       "printer",
       "|print"},
  };
  for (const Case& c : cases) {
    // Each variable replaces only its own device: COM1 named as /dev/ttyUSB0 leaves COM2 at
    // /dev/ttyS1.
    const Settings s = Read(c.env, c.devices);
    EXPECT_EQ(s.com1, c.com1);
    EXPECT_EQ(s.com2, c.com2);
    EXPECT_EQ(s.lpt1, c.lpt1);
    EXPECT_EQ(s.lpt2, c.lpt2);
  }
  // A Settings made without the environment holds the POSIX devices.
  EXPECT_EQ(Settings{}.com1, kPosixDevices.com1);
}

TEST(Settings, ValuesThatMakeNoSenseAreTheDefaultWithAWarning) {
  std::string warnings;
  // The time-out 0 lies just below the lowest one allowed, 1. The warnings come in the order
  // time-out, graphics, sound, which is not the name order of the map, and each ends its own line.
  const Settings s = Read({{"DOZIMETAR_RX_TIMEOUT_MS", "0"},
                           {"DOZIMETAR_GRAPHICS", "vga"},
                           {"DOZIMETAR_SOUND", "loud"}},
                          kPosixDevices, &warnings);
  EXPECT_EQ(s.rxTimeoutMs, 100);
  EXPECT_EQ(s.graphics, GraphicsChoice::Png);
  EXPECT_TRUE(s.sound);
  EXPECT_EQ(warnings,
            "DOZIMETAR_RX_TIMEOUT_MS=0 is no time-out of 1 to 60000 ms; using 100\r\n"
            "DOZIMETAR_GRAPHICS=vga is not window, png or none\r\n"
            "DOZIMETAR_SOUND=loud is not on or off\r\n");
  // 60000 is the highest time-out allowed and is kept. Sound is on by default, so off shows that
  // the value was really taken.
  const Settings t =
      Read({{"DOZIMETAR_RX_TIMEOUT_MS", "60000"}, {"DOZIMETAR_SOUND", "off"}}, kPosixDevices);
  EXPECT_EQ(t.rxTimeoutMs, 60000);
  EXPECT_FALSE(t.sound);
}

}  // namespace
}  // namespace dz
