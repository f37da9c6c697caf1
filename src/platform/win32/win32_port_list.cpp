#include "platform/win32/win32_port_list.h"

#include <windows.h>
// after windows.h
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace dz {
namespace {

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// "COM10" sorts after "COM9".
int PortNumber(const std::string& name) {
  // Skips to the first digit, so "COM10" gives 10 and "COM9" gives 9; a name without digits gives
  // 0 and sorts first.
  size_t i = 0;
  while (i < name.size() && (name[i] < '0' || name[i] > '9')) ++i;
  return i < name.size() ? std::atoi(name.c_str() + i) : 0;
}

// What kind of port a serial driver's device name ("\Device\VCP0") says it
// is: the drivers of the common USB serial chips and of USB modem-class
// devices, and Windows' own driver of the UARTs on the board or on a card.
SerialPortKind KindOfDriver(const std::string& device) {
  struct Driver {
    const char* prefix;
    SerialPortKind kind;
  };
  static constexpr Driver kDrivers[] = {
      {"\\Device\\VCP", SerialPortKind::UsbAdapter},             // FTDI
      {"\\Device\\Silabser", SerialPortKind::UsbAdapter},        // Silicon Labs CP210x
      {"\\Device\\ProlificSerial", SerialPortKind::UsbAdapter},  // Prolific PL2303
      {"\\Device\\USBSER", SerialPortKind::UsbModem},            // usbser.sys, USB CDC ACM
      {"\\Device\\Serial", SerialPortKind::OnBoardUart},         // serial.sys
  };
  for (const Driver& d : kDrivers) {
    const std::string prefix = d.prefix;
    if (device.size() < prefix.size()) continue;
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, device.data(),
                       static_cast<int>(prefix.size()), prefix.data(),
                       static_cast<int>(prefix.size())) == CSTR_EQUAL)
      return d.kind;
  }
  return SerialPortKind::Other;
}

// The friendly names of the present ports ("USB-SERIAL CH340 (COM5)"), by
// port name.  Empty where the system keeps none (Wine).
std::map<std::string, std::string> FriendlyNames() {
  std::map<std::string, std::string> names;
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA info{};
  // SetupAPI checks this size and refuses the structure if it is not set before the enumeration.
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // This call reports failure with INVALID_HANDLE_VALUE, not with null or an error code.
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t port[64] = {};
    // One character is held back (128 - 2 = 126 bytes): registry strings may be stored without a
    // terminator, and the zeroed last element then ends the text.
    DWORD size = sizeof port - sizeof(wchar_t);
    DWORD type = 0;
    const bool hasPort = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                          reinterpret_cast<BYTE*>(port), &size) == ERROR_SUCCESS &&
                         type == REG_SZ;
    RegCloseKey(key);
    wchar_t friendly[256] = {};
    if (hasPort && SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr,
                                                     reinterpret_cast<BYTE*>(friendly),
                                                     sizeof friendly - sizeof(wchar_t), nullptr)) {
      names[Narrow(port)] = Narrow(friendly);
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return names;
}

}  // namespace

PortListing ListRegistryPorts(const std::wstring& mapKey) {
  PortListing listing;
  listing.accessKnown = false;
  listing.windowsShell = true;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, mapKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return listing;  // no serial driver has entered a port: none
  }
  const std::map<std::string, std::string> friendly = FriendlyNames();
  for (DWORD i = 0;; ++i) {
    wchar_t device[256];
    DWORD deviceSize = 256;
    wchar_t port[64] = {};
    DWORD portSize = sizeof port - sizeof(wchar_t);
    DWORD type = 0;
    const LONG r = RegEnumValueW(key, i, device, &deviceSize, nullptr, &type,
                                 reinterpret_cast<BYTE*>(port), &portSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ || !port[0]) continue;
    SerialPortEntry e;
    e.device = Narrow(port);
    e.driver = Narrow(device);  // "\Device\Serial0", "\Device\Silabser0"
    const auto name = friendly.find(e.device);
    if (name != friendly.end()) e.friendlyName = name->second;
    e.kind = KindOfDriver(e.driver);
    // A driver of another maker's USB chip (CH340: "USB-SERIAL CH340 (COM5)").
    if (e.kind == SerialPortKind::Other && e.friendlyName.find("USB") != std::string::npos)
      e.kind = SerialPortKind::UsbAdapter;
    listing.ports.push_back(e);
  }
  RegCloseKey(key);
  std::sort(listing.ports.begin(), listing.ports.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) {
              return PortNumber(a.device) < PortNumber(b.device);
            });
  return listing;
}

}  // namespace dz
