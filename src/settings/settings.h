// How the program's devices map onto this machine, read from the environment.
#pragma once
#include <functional>
#include <string>

namespace dz {

enum class GraphicsChoice { Window, Png, None };

// The devices the settings name when the environment names none, on each
// system: the first two serial ports, and the printers (POSIX: the print
// command lp; Windows: the default printer, through the spooler).
struct DeviceDefaults {
  const char* com1;
  const char* com2;
  const char* lpt1;
  const char* lpt2;
};
inline constexpr DeviceDefaults kPosixDevices{"/dev/ttyS0", "/dev/ttyS1", "|lp", "|lp"};
inline constexpr DeviceDefaults kWindowsDevices{"COM1", "COM2", "printer", "printer"};

struct Settings {
  std::string com1 = kPosixDevices.com1;
  std::string com2 = kPosixDevices.com2;
  std::string lpt1 = kPosixDevices.lpt1;
  std::string lpt2 = kPosixDevices.lpt2;
  int rxTimeoutMs = 100;
  GraphicsChoice graphics = GraphicsChoice::Png;
  bool sound = true;
  std::string traceFile;        // empty: no trace
  std::string makerWebAddress;  // shown in the outdated-software warning
  // Set when COM1 was not named and is the machine's only USB serial port,
  // found at start: the device in use, for the main screen.
  std::string com1Found;
};

using EnvLookup = std::function<const char*(const char*)>;

// Reads DOZIMETAR_* variables; `hasDisplay` picks the default graphics presenter
// and `devices` the system's devices.  Values that make no sense are replaced
// by the default and described in `warnings`.
Settings ReadSettings(const EnvLookup& env, bool hasDisplay, std::string* warnings = nullptr,
                      const DeviceDefaults& devices = kPosixDevices);

// The arguments that print something and end the program instead of running
// it: the first --help or --version wins; --ports counts when neither is given.
enum class InfoRequest { None, Help, Version, Ports };
InfoRequest FindInfoRequest(int argCount, char** args);
// --port NAME among the arguments: the serial port that is COM1 for this run
// (a device such as /dev/ttyUSB1, a port such as COM5), ahead of
// DOZIMETAR_COM1 and of the port found automatically.  `name` is empty when
// the argument is not given; `error` says what is wrong with it.
struct PortArgument {
  std::string name;
  std::string error;
};
PortArgument FindPortArgument(int argCount, char** args);

// The usage lines and the switches of --help, the same on every system; the
// dosimeter is "on a <line>" (a serial line, a COM port).
std::string HelpSwitchesText(const std::string& line);

}  // namespace dz
