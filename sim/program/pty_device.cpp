/*
 * Creates and closes the pseudo-terminal pair and looks after the symbolic link that names its
 * slave. Open builds everything in local variables first, so a failed step leaves the object
 * closed.
 */
#include "pty_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dz::sim {

bool PtyDevice::Open(std::string& error) {
  Close();
  const int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m < 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[PATH_MAX] = {};
  if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
    error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    ::close(m);
    return false;
  }
  const int s = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s < 0) {
    error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    ::close(m);
    return false;
  }
  termios t{};
  if (tcgetattr(s, &t) == 0) {
    // Raw mode turns off echo and line editing; with echo on, the instrument's bytes would come
    // back to it as input.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD | CSTOPB;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(s, TCSANOW, &t);
  }
  master_ = m;
  slave_ = s;
  path_ = name;
  return true;
}

void PtyDevice::Close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // Resetting both makes a second Close harmless. The path stays, because LineDrop still needs it
  // after closing to remove the link.
  slave_ = master_ = -1;
}

bool PointLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat st {};
  // lstat looks at the link itself, so a link whose target has gone can still be replaced.
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = link + " exists and is not a symbolic link; not replacing it";
    return false;
  }
  const std::string temp = link + ".new";
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0) {
    error = "cannot make the link " + link + ": " + std::strerror(errno);
    return false;
  }
  // The rename swaps the link in one step; the name is never missing in between.
  if (::rename(temp.c_str(), link.c_str()) != 0) {
    error = "cannot make the link " + link + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void RemoveLink(const std::string& link, const std::string& target) {
  char buf[PATH_MAX] = {};
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  // A link that now points elsewhere is left alone.
  if (n > 0 && std::string(buf, static_cast<size_t>(n)) == target) ::unlink(link.c_str());
}

}  // namespace dz::sim
