// Which serial port is COM1 for a run, the same rule on every system: the
// port named on the command line (--port), else the one the settings name
// (DOZIMETAR_COM1), else the machine's only USB serial port when the default
// COM1 is no port of its own, else the default.
#pragma once
#include <array>
#include <string>

#include "ports/serial_port_listing.h"
#include "settings/settings.h"

namespace dz {

struct ComChoice {
  std::string portArgument;     // --port NAME; empty when not given
  std::array<bool, 2> named{};  // DOZIMETAR_COM1, DOZIMETAR_COM2 set
  bool defaultIsPort = false;   // the default COM1 is a port other than a USB one
  std::string defaultIsNoPort;  // why it is not ("/dev/ttyS0 has no UART")
};

// Sets settings.com1 (and com1Found when the USB port was taken) as the rule
// says; the mapping's paths, sources and the reason of an automatic choice.
// The devices behind the paths and their problems are the system's to fill.
ComMapping ChooseComPorts(Settings& settings, const ComChoice& choice, const PortListing& listing);

}  // namespace dz
