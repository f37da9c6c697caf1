// Finds the serial ports of a Linux machine without opening any of them: the
// tty class of sysfs says what each one is (USB adapter, modem class, UART),
// /dev/serial/by-id gives the stable names, the device's owner and mode say
// whether this user may open it, /proc says whether another program has it
// open, and the USB bus shows serial chips that got no serial driver.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "ports/serial_port_listing.h"

namespace dz {

// Where to look and for whom.  `root` is put in front of every path
// (/sys, /dev, /proc, /etc, /usr): empty on a real machine, a folder with a
// made-up tree in the tests.
struct PortSearch {
  std::string root;
  uid_t uid = 0;
  std::vector<gid_t> groups;  // the groups of this process (its login)
  std::string userName;       // to find the user in /etc/group
  pid_t self = 0;             // this process, which is no other program
};

// The real machine and this process.
PortSearch ThisMachine();

PortListing ListSerialPorts(const PortSearch& search);

// Whether a ttyS entry has a UART behind it (the serial core's "type" is not
// 0); false for a device that is not an on-board port or does not exist.
bool HasUart(const PortSearch& search, const std::string& devicePath);

// The device a path leads to, following links ("/dev/serial/by-id/..." gives
// "/dev/ttyUSB0"); the path itself when it leads nowhere.
std::string DeviceBehind(const PortSearch& search, const std::string& path);
// Why `path` cannot be a serial port, in words for --ports ("does not
// exist", "is a directory"); empty for a device or anything else that only
// an open can judge.
std::string PathProblem(const PortSearch& search, const std::string& path);

class SysfsPortDirectory : public PortDirectory {
 public:
  explicit SysfsPortDirectory(PortSearch search) : search_(std::move(search)) {}
  PortListing List() override { return ListSerialPorts(search_); }

 private:
  PortSearch search_;
};

}  // namespace dz
