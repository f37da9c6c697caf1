/*
 * Builds the port listing from directory entries, links, file modes and small text files.
 * ListSerialPorts scans the processes once, then walks the tty class, filling one entry per port
 * from sysfs, the by-id links, the permission check and the scan's result; after sorting, it walks
 * the USB bus separately for chips that got no serial driver. What cannot be read comes back from
 * the small helpers as an empty string or list, so a gap leaves a field blank and the listing goes
 * on. The root goes in front of paths that are looked up, while device names in the listing are
 * kept without it.
 */
#include "platform/linux/serial_port_finder.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace dz {
namespace {

// USB serial chips that a braille display daemon (or nothing) may take:
// vendor:product and the chip family an operator recognises on the adapter.
struct KnownChip {
  // Lower-case hex as sysfs writes it, because FindTrappedChips compares the two as plain text.
  const char* usbId;
  const char* chip;
};
constexpr KnownChip kKnownChips[] = {
    {"1a86:7523", "CH340/CH341"}, {"1a86:5523", "CH340/CH341"}, {"1a86:7522", "CH340/CH341"},
    {"10c4:ea60", "CP210x"},      {"10c4:ea70", "CP210x"},      {"10c4:ea71", "CP210x"},
    {"10c4:ea80", "CP210x"},      {"0403:6001", "FTDI"},        {"0403:6010", "FTDI"},
    {"0403:6011", "FTDI"},        {"0403:6014", "FTDI"},        {"0403:6015", "FTDI"},
    {"067b:2303", "PL2303"},      {"067b:23a3", "PL2303"},      {"067b:23c3", "PL2303"},
    {"067b:23d3", "PL2303"},
};

// Drivers that give a USB interface a serial port.
const std::set<std::string> kSerialDrivers = {
    "ch341", "cp210x", "ftdi_sio", "pl2303", "cdc_acm", "usbserial_generic", "usbserial"};

// The serial core's UART types (include/uapi/linux/serial_core.h).
const char* UartName(int type) {
  switch (type) {
    case 1:
      return "8250";
    case 2:
      return "16450";
    case 3:
      return "16550";
    case 4:
      return "16550A";
    case 5:
      return "Cirrus";
    case 6:
      return "16650";
    case 7:
      return "16650V2";
    case 8:
      return "16750";
    case 9:
      return "Startech";
    case 10:
      return "16C950/954";
    case 11:
      return "16654";
    case 12:
      return "16850";
    case 13:
      return "RSA";
    // Type 0 and numbers beyond the table end here, and the entry then has an empty UART name.
    default:
      return "";
  }
}

// A missing or unreadable file gives the same empty string as an empty one. Trailing blanks go
// because callers compare the result exactly, as with type "0".
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// Looks at the link itself, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Sorted because readdir promises no order; callers that keep the first or last match then choose
// the same one on each run. A folder that cannot be opened looks like an empty one.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string LinkTarget(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  // readlink writes no terminating zero, so the length it returns sets the end of the string.
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result itself, hence the free below.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string out = resolved;
  std::free(resolved);
  return out;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The USB device a tty hangs from: the nearest folder above it with idVendor.
std::string UsbDeviceAbove(const std::string& sysRoot, std::string dir) {
  // An adapter's tty at .../1-2/1-2:1.0/ttyUSB0 takes two steps up to 1-2, which has idVendor. The
  // length test stops the climb at sysRoot, also when Parent runs out and returns an empty string.
  for (int up = 0; up < 6 && dir.size() > sysRoot.size(); ++up) {
    if (Exists(dir + "/idVendor")) return dir;
    dir = Parent(dir);
  }
  return std::string();
}

// ttyS2 before ttyS10: the digits compared as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      // Both names are at a digit, so the whole runs are compared: for ttyS2 and ttyS10 that is 2
      // against 10, where plain text would put the 1 first. Equal numbers let the comparison go on
      // behind them.
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const unsigned long na = std::stoul(a.substr(i, ei - i));
      const unsigned long nb = std::stoul(b.substr(j, ej - j));
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name has run out with no difference found, so the one with less left over sorts first.
  return a.size() - i < b.size() - j;
}

bool IsSerialTtyName(const std::string& name) {
  // The length test turns away plain "tty" and makes name[3] below a valid index.
  if (name.rfind("tty", 0) != 0 || name.size() < 4) return false;
  if (std::isdigit(static_cast<unsigned char>(name[3]))) return false;  // virtual consoles
  return name != "ttyprintk";
}

// Members of a group as /etc/group lists them.
struct GroupEntry {
  std::string name;
  std::vector<std::string> members;
};

GroupEntry FindGroup(const std::string& root, gid_t gid) {
  std::ifstream in(root + "/etc/group");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, ':')) fields.push_back(field);
    // The third field is the group number. A group without members, such as "dialout:x:20:",
    // splits into just three fields, since getline yields no empty last piece; that is why the
    // member list is read only when a fourth exists.
    if (fields.size() < 3 || std::to_string(gid) != fields[2]) continue;
    GroupEntry entry{fields[0], {}};
    if (fields.size() > 3) {
      std::stringstream members(fields[3]);
      while (std::getline(members, field, ',')) entry.members.push_back(field);
    }
    return entry;
  }
  return {};
}

// Read and write permission as the kernel would judge it for this user.
void JudgeAccess(const PortSearch& search, const std::string& devicePath, SerialPortEntry& e) {
  struct stat st {};
  if (::stat((search.root + devicePath).c_str(), &st) != 0) {
    e.mayOpen = false;
    return;
  }
  // The group and other bits are shifted up to the owner's place and tested with one mask. Mode
  // 0660 shifted by 3 keeps 0600 under the mask, so a group member may open it; shifted by 6 it
  // keeps 0, so others may not. Only the first class that fits counts: an owner without the bits
  // is refused even if the group has them.
  const mode_t rw = S_IRUSR | S_IWUSR;
  bool allowed;
  if (search.uid == 0) {
    allowed = true;
  } else if (st.st_uid == search.uid) {
    allowed = (st.st_mode & rw) == rw;
  } else if (std::find(search.groups.begin(), search.groups.end(), st.st_gid) !=
             search.groups.end()) {
    allowed = ((st.st_mode << 3) & rw) == rw;
  } else {
    allowed = ((st.st_mode << 6) & rw) == rw;
  }
  e.mayOpen = allowed;
  if (allowed) return;
  const mode_t groupRw = S_IRGRP | S_IWGRP;
  if ((st.st_mode & groupRw) != groupRw) return;  // no group would help
  const GroupEntry group = FindGroup(search.root, st.st_gid);
  e.group = group.name.empty() ? std::to_string(st.st_gid) : group.name;
  // This can be true although access was refused: the group file may already name the user while
  // the running process still has the groups of an earlier login.
  e.listedInGroup =
      std::find(group.members.begin(), group.members.end(), search.userName) != group.members.end();
}

// Which other process has one of these device paths open.
struct OpenDevices {
  std::vector<std::pair<std::string, std::string>> byPath;  // device path, "comm (pid N)"
  bool brlttyRunning = false;
};

OpenDevices ScanProcesses(const PortSearch& search) {
  OpenDevices found;
  const std::string proc = search.root + "/proc";
  for (const std::string& pid : Entries(proc)) {
    // Process folders have purely numeric names; the rest of /proc is passed over.
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(c); })) continue;
    const std::string comm = ReadFirstLine(proc + "/" + pid + "/comm");
    if (comm == "brltty") found.brlttyRunning = true;
    // Skipped so that a port this program holds itself is not reported as taken by another.
    if (std::to_string(search.self) == pid) continue;
    // The fd folder of another user's process is normally closed to an ordinary user and reads as
    // empty, so a port without a holder may still be in use.
    for (const std::string& fd : Entries(proc + "/" + pid + "/fd")) {
      const std::string target = LinkTarget(proc + "/" + pid + "/fd/" + fd);
      if (target.rfind("/dev/tty", 0) == 0) {
        found.byPath.emplace_back(target, comm + " (pid " + pid + ")");
      }
    }
  }
  return found;
}

std::vector<TrappedAdapter> FindTrappedChips(const std::string& sysRoot) {
  std::vector<TrappedAdapter> trapped;
  const std::string bus = sysRoot + "/bus/usb/devices";
  for (const std::string& name : Entries(bus)) {
    const std::string dir = bus + "/" + name;
    // Interface folders have no idVendor, so their id comes out as ":" and matches no chip.
    const std::string usbId =
        ReadFirstLine(dir + "/idVendor") + ":" + ReadFirstLine(dir + "/idProduct");
    const KnownChip* chip = nullptr;
    for (const KnownChip& k : kKnownChips) {
      if (usbId == k.usbId) chip = &k;
    }
    if (!chip) continue;
    bool served = false;
    std::string boundTo;
    for (const std::string& sub : Entries(dir)) {
      if (sub.find(':') == std::string::npos) continue;  // not an interface
      const std::string driver = BaseName(LinkTarget(dir + "/" + sub + "/driver"));
      // One interface with a serial driver is enough for the whole device to count as served.
      if (kSerialDrivers.count(driver)) served = true;
      // Keeps the first driver in name order; it stays empty when no interface is bound to one.
      if (!driver.empty() && boundTo.empty()) boundTo = driver;
    }
    if (!served) trapped.push_back({usbId, chip->chip, served ? "" : boundTo});
  }
  return trapped;
}

int KindOrder(SerialPortKind kind) {
  switch (kind) {
    case SerialPortKind::UsbAdapter:
      return 0;
    case SerialPortKind::UsbModem:
      return 1;
    case SerialPortKind::OnBoardUart:
      return 2;
    default:
      return 3;
  }
}

}  // namespace

PortSearch ThisMachine() {
  PortSearch s;
  s.uid = ::getuid();
  // The first call, with size 0, only asks how many groups there are.
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    s.groups.resize(static_cast<size_t>(n));
    if (::getgroups(n, s.groups.data()) < 0) s.groups.clear();
  }
  // getgroups need not include the primary group. A duplicate does no harm, as the list is only
  // searched.
  s.groups.push_back(::getgid());
  if (const passwd* pw = ::getpwuid(s.uid)) s.userName = pw->pw_name;
  s.self = ::getpid();
  return s;
}

bool HasUart(const PortSearch& search, const std::string& devicePath) {
  // Links are followed first, so a by-id name or other alias is judged by the tty it leads to.
  const std::string name = BaseName(DeviceBehind(search, devicePath));
  if (name.rfind("ttyS", 0) != 0) return false;
  const std::string type = ReadFirstLine(search.root + "/sys/class/tty/" + name + "/type");
  return !type.empty() && type != "0";
}

std::string DeviceBehind(const PortSearch& search, const std::string& path) {
  const std::string real = RealPath(search.root + path);
  if (real.empty()) return path;
  // The root is resolved too, since it may itself contain links and would then not match the start
  // of the resolved path. With root /tmp/t, a result of /tmp/t/dev/ttyUSB0 becomes /dev/ttyUSB0.
  const std::string rootReal = search.root.empty() ? std::string() : RealPath(search.root);
  if (!rootReal.empty() && real.rfind(rootReal, 0) == 0) return real.substr(rootReal.size());
  return real;
}

std::string PathProblem(const PortSearch& search, const std::string& path) {
  if (path.empty()) return "is no path";
  struct stat st {};
  if (::stat((search.root + path).c_str(), &st) != 0) {
    return errno == ENOENT ? "does not exist" : std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a directory, not a serial device";
  if (S_ISREG(st.st_mode)) return "is a regular file, not a serial device";
  return {};
}

PortListing ListSerialPorts(const PortSearch& search) {
  PortListing listing;
  // Resolved because UsbDeviceAbove measures it against device folders that are resolved as well.
  const std::string sysRoot = RealPath(search.root + "/sys");
  const std::string ttyClass = search.root + "/sys/class/tty";
  const std::string byId = "/dev/serial/by-id";
  const OpenDevices open = ScanProcesses(search);
  listing.brlttyRunning = open.brlttyRunning;
  for (const char* path : {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty", "/sbin/brltty"}) {
    if (Exists(search.root + path)) listing.brlttyInstalled = true;
  }

  for (const std::string& name : Entries(ttyClass)) {
    if (!IsSerialTtyName(name) || !Exists(ttyClass + "/" + name + "/device")) continue;
    SerialPortEntry e;
    e.device = "/dev/" + name;
    const std::string deviceDir = RealPath(ttyClass + "/" + name + "/device");
    const std::string usbDir = sysRoot.empty() ? "" : UsbDeviceAbove(sysRoot, deviceDir);
    e.driver = BaseName(LinkTarget(deviceDir + "/driver"));
    // Tested before the USB case, because a ttyACM port also has a USB device above it and would
    // be taken for an adapter.
    if (name.rfind("ttyACM", 0) == 0) {
      e.kind = SerialPortKind::UsbModem;
    } else if (!usbDir.empty()) {
      e.kind = SerialPortKind::UsbAdapter;
    } else if (name.rfind("ttyS", 0) == 0) {
      const std::string type = ReadFirstLine(ttyClass + "/" + name + "/type");
      // The kernel can list ttyS entries with no hardware behind them; these are counted but get
      // no entry.
      if (type.empty() || type == "0") {
        ++listing.portsWithoutUart;
        continue;
      }
      e.kind = SerialPortKind::OnBoardUart;
      e.uartType = UartName(std::atoi(type.c_str()));
    }
    if (!usbDir.empty()) {
      e.usbId = ReadFirstLine(usbDir + "/idVendor") + ":" + ReadFirstLine(usbDir + "/idProduct");
      e.maker = ReadFirstLine(usbDir + "/manufacturer");
      e.product = ReadFirstLine(usbDir + "/product");
      e.serialNumber = ReadFirstLine(usbDir + "/serial");
    }
    for (const std::string& link : Entries(search.root + byId)) {
      // The links are relative, such as ../../ttyUSB0, so only the last part is compared. If
      // several lead to one port, the last in name order stays.
      if (BaseName(LinkTarget(search.root + byId + "/" + link)) == name) {
        e.stableName = byId + "/" + link;
      }
    }
    JudgeAccess(search, e.device, e);
    for (const auto& [path, who] : open.byPath) {
      if (path == e.device) e.holder = who;
    }
    listing.ports.push_back(e);
  }
  // USB adapters come first and kinds without a rank last; within a kind the device numbers
  // decide.
  std::sort(listing.ports.begin(), listing.ports.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) {
              if (KindOrder(a.kind) != KindOrder(b.kind))
                return KindOrder(a.kind) < KindOrder(b.kind);
              return NaturalLess(a.device, b.device);
            });
  if (!sysRoot.empty()) listing.trapped = FindTrappedChips(sysRoot);
  return listing;
}

}  // namespace dz
