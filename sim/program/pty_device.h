// The device end of the simulated instrument: a pseudo-terminal whose slave
// is the "serial port" a program opens, and the symbolic link that may name it.
#pragma once
#include <string>

namespace dz::sim {

class PtyDevice {
 public:
  PtyDevice() = default;
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;
  ~PtyDevice() { Close(); }

  // Opens a new pseudo-terminal, master non-blocking, slave in raw mode.  The
  // simulator keeps a descriptor of the slave itself, so the master neither
  // hangs up nor loses its settings while no program has the device open.
  // On failure returns false with the system's reason and leaves it closed.
  bool Open(std::string& error);
  // Hangs up: closes both ends; a program on the device then gets end of file
  // or EIO.
  void Close();

  bool IsOpen() const { return master_ >= 0; }
  int Master() const { return master_; }
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Makes `link` a symbolic link to `target`, replacing an older symbolic link
// there (never a file).  On failure returns false with the reason.
bool PointLink(const std::string& link, const std::string& target, std::string& error);
// Removes `link` if it is still a symbolic link to `target`.
void RemoveLink(const std::string& link, const std::string& target);

}  // namespace dz::sim
