// Which devices the serial port service takes, and that it takes them for
// this program alone: a second program finds the port in use and takes none
// of its bytes, and anything that is no serial line is refused by name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "link/port_access.h"
#include "platform/linux/serial_port.h"
#include "pty_pair.h"
#include "service/link_lines.h"
#include "support/fakes.h"

namespace dz {
namespace {

constexpr int kTimeoutMs = 50;

std::string InitMessage(SerialPortService& service) {
  test::TestProgram t(&service);
  InitPort(*t);
  return t->link.LastPortError;
}

struct TempDir {
  TempDir() {
    char name[] = "/tmp/dz-claimXXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST(SerialPortClaim, ASecondProgramFindsThePortInUseAndTakesNothing) {
  test::PtyPair pty;
  auto first = std::make_unique<SerialPortService>(std::array<std::string, 2>{pty.path(), ""},
                                                   kTimeoutMs, nullptr);
  ASSERT_EQ(InitMessage(*first), "");
  SerialPortService second({pty.path(), ""}, kTimeoutMs, nullptr);
  EXPECT_EQ(InitMessage(second), "COM1 (" + pty.path() + "): in use by another program");
  EXPECT_NE(second.Send(0, 0x00).status, 0) << "nothing goes out through a port not taken";

  // The instrument's reply reaches the program that holds the port, whole.
  pty.Write({0x6F, 0x6B, 0x0D, 0x0A});
  EXPECT_NE(second.Receive(0).status, 0);
  for (uint8_t b : {0x6F, 0x6B, 0x0D, 0x0A}) {
    const ReceiveAttempt a = first->Receive(0);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.data, b);
  }
  EXPECT_TRUE(pty.Read(50).empty());

  // Every pass of the main screen tries again: once the first program has
  // closed the port, the second one has it.
  EXPECT_NE(InitMessage(second), "");
  first.reset();
  EXPECT_EQ(InitMessage(second), "");
  pty.Write({0x42});
  EXPECT_EQ(second.Receive(0).data, 0x42);
}

// Whether `path` opens in a child process that, like an operator's own
// login, lacks the administrator's right to pass an exclusive terminal.
bool OpensWithoutAdministratorRights(const std::string& path, int* error) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ::syscall(SYS_capget, &header, data);
    data[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
    ::syscall(SYS_capset, &header, data);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int result = fd >= 0 ? 0 : errno;
    (void)!::write(pipeFds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  int result = -1;
  (void)!::read(pipeFds[0], &result, sizeof result);
  ::close(pipeFds[0]);
  ::waitpid(child, nullptr, 0);
  *error = result;
  return result == 0;
}

TEST(SerialPortClaim, WithoutAdministratorRightsAHeldPortDoesNotEvenOpen) {
  test::PtyPair pty;
  int error = 0;
  {
    SerialPortService holder({pty.path(), ""}, kTimeoutMs, nullptr);
    ASSERT_EQ(InitMessage(holder), "");
    EXPECT_FALSE(OpensWithoutAdministratorRights(pty.path(), &error));
    EXPECT_EQ(error, EBUSY);
  }
  EXPECT_TRUE(OpensWithoutAdministratorRights(pty.path(), &error))
      << "a closed port is left to others: " << std::strerror(error);
}

TEST(SerialPortClaim, WhatIsNoSerialLineIsRefusedByName) {
  TempDir dir;
  const std::string file = dir.path + "/capture.bin";
  std::ofstream(file) << "kept";
  const std::string fifo = dir.path + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {file, "not a serial port (a regular file)"},
      {fifo, "not a serial port (a FIFO)"},
      {"/dev/null", "not a serial port"},
  };
  for (const Case& c : cases) {
    SerialPortService service({c.path, ""}, kTimeoutMs, nullptr);
    EXPECT_EQ(InitMessage(service), "COM1 (" + c.path + "): " + c.reason);
    EXPECT_NE(service.Send(0, 0x61).status, 0) << c.path;
  }
  std::ifstream in(file);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept") << "the file is left as it was";
}

TEST(SerialPortClaim, TheTerminalOnStandardInputIsRefused) {
  // A terminal that is not the controlling one, on standard input of a child.
  test::PtyPair pty;
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ::dup2(fd, STDIN_FILENO);
    SerialPortService service({pty.path(), ""}, kTimeoutMs, nullptr);
    test::TestProgram t(&service);
    InitPort(*t);
    const bool refused = t->link.LastPortError == "COM1 (" + pty.path() +
                                                      "): the terminal this program runs in, not a "
                                                      "serial port";
    ::_exit(refused ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace dz
