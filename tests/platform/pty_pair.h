// A pseudo-terminal pair for tests of the serial port: the program opens the
// device end by its path, the test plays the instrument on the master end.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dz::test {

class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    path_ = ::ptsname(master_);
    termios t{};
    // Raw on the instrument side too, so bytes pass unchanged.
    const int slave = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
  }
  ~PtyPair() { CloseMaster(); }

  const std::string& path() const { return path_; }
  void Write(const std::vector<uint8_t>& bytes) {
    (void)!::write(master_, bytes.data(), bytes.size());
  }
  // Everything the program sent within `ms` milliseconds of silence.
  std::vector<uint8_t> Read(int ms = 200) {
    std::vector<uint8_t> got;
    pollfd pfd{master_, POLLIN, 0};
    while (::poll(&pfd, 1, ms) > 0 && (pfd.revents & POLLIN)) {
      uint8_t buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};

}  // namespace dz::test
