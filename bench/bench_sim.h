// dozimetar-sim for the benchmarks: started on a pseudo-terminal whose path
// is its first line of output, stopped with SIGTERM when it goes.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// DOZIMETAR_SIM_BIN, or ../sim/dozimetar-sim beside this program.
inline std::string SimBinary() {
  if (const char* env = std::getenv("DOZIMETAR_SIM_BIN"); env && *env) return env;
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "sim" / "dozimetar-sim").string();
}

// dozimetar-sim on a pseudo-terminal; the device path is its first line.
struct Sim {
  pid_t pid = -1;
  std::string device;

  bool Start(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return false;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const std::string bin = SimBinary();
      std::vector<char*> argv{const_cast<char*>(bin.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      std::perror(bin.c_str());
      ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') device += c;
    ::close(out[0]);
    return !device.empty();
  }
  ~Sim() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace bench
