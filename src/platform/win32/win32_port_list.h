// The serial ports of a Windows machine: the names in the registry's
// SERIALCOMM map (every serial driver enters its ports there), with the
// friendly names Device Manager shows where the system gives them.
#pragma once
#include <string>

#include "ports/serial_port_listing.h"

namespace dz {

// `mapKey` is the registry key under HKEY_LOCAL_MACHINE that maps device
// names to port names; the tests give a key of their own.
PortListing ListRegistryPorts(const std::wstring& mapKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM");

class RegistryPortDirectory : public PortDirectory {
 public:
  PortListing List() override { return ListRegistryPorts(); }
};

}  // namespace dz
