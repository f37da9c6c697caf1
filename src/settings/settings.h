// How the program's devices map onto this machine, read from the environment.
#pragma once
#include <functional>
#include <string>

namespace dz {

enum class GraphicsChoice { Window, Png, None };

struct Settings {
  std::string com1 = "/dev/ttyS0";
  std::string com2 = "/dev/ttyS1";
  std::string lpt1 = "|lp";
  std::string lpt2 = "|lp";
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

// Reads DOZIMETAR_* variables; `hasDisplay` picks the default graphics presenter.
// Values that make no sense are replaced by the default and described in `warnings`.
Settings ReadSettings(const EnvLookup& env, bool hasDisplay, std::string* warnings = nullptr);

// The arguments that print something and end the program instead of running
// it: the first --help or --version wins; --ports counts when neither is given.
enum class InfoRequest { None, Help, Version, Ports };
InfoRequest FindInfoRequest(int argCount, char** args);

}  // namespace dz
