// How faithfully dozimetar-sim --line-rate paces the line: a full event log
// (4064 records: count, 32512 record bytes, sum, trailer, after the command
// byte) read straight off its pseudo-terminal must take what 9600 baud with
// 11 bits a byte takes, 37.3 s, within 2 %.
// Usage: bench_sim_line_rate.  The simulator is DOZIMETAR_SIM_BIN, or
// ../sim/dozimetar-sim beside this program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Must match the --records argument given to the simulator below, since the reply buffer and the
// final count check are sized from it.
constexpr int kRecords = 4064;
// Count, records of 8 bytes, sum and trailer: 2 + 32512 + 2 + 2 = 32518 bytes, so with the command
// byte 32519 x 11 / 9600 = 37.26 s.
constexpr int kReplyBytes = 2 + kRecords * 8 + 2 + 2;
// The command byte goes one way, the reply the other.
constexpr double kLineSeconds = (1 + kReplyBytes) * 11.0 / 9600.0;
constexpr double kLimitSeconds = 37.3;

// An empty variable counts as unset. Otherwise a program at build/bench/x finds
// build/sim/dozimetar-sim.
std::string SimBinary() {
  if (const char* env = std::getenv("DOZIMETAR_SIM_BIN"); env && *env) return env;
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "sim" / "dozimetar-sim").string();
}

// Reads exactly n bytes, giving up after `seconds` of silence.
bool ReadExactly(int fd, uint8_t* out, size_t n, int silenceMs) {
  size_t got = 0;
  while (got < n) {
    // The time-out starts afresh for each chunk, so it bounds a gap in the data and not the whole
    // transfer, which lasts far longer than 2 s.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, silenceMs) <= 0) return false;
    const ssize_t r = ::read(fd, out + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

int main() {
  int out[2];
  if (::pipe(out) != 0) return 2;
  const std::string bin = SimBinary();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(bin.c_str(), bin.c_str(), "--line-rate", "--records", "4064", "--record-interval", "0",
            "--special-every", "0", static_cast<char*>(nullptr));
    std::perror(bin.c_str());
    ::_exit(127);
  }
  ::close(out[1]);
  // If the exec fails, the child exits and the pipe closes, so the path stays empty and the open
  // below is skipped.
  std::string device;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') device += c;
  auto stop = [&] {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  };
  const int fd = device.empty() ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) {
    std::fprintf(stderr, "bench_sim_line_rate: no device from %s\n", bin.c_str());
    stop();
    return 2;
  }
  // Raw mode keeps the terminal from echoing, translating or holding back binary bytes until a
  // newline.
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);

  std::vector<uint8_t> reply(kReplyBytes);
  const uint8_t probe = 0x00, connect = 'a', load = 'l';
  // The handshake finishes before the clock starts, so start-up time is not measured. Its replies
  // land in the same buffer, which the download then overwrites from index 0.
  bool ok = ::write(fd, &probe, 1) == 1 && ReadExactly(fd, reply.data(), 1, 2000) &&
            ::write(fd, &connect, 1) == 1 && ReadExactly(fd, reply.data(), 4, 2000);
  const auto start = std::chrono::steady_clock::now();
  ok = ok && ::write(fd, &load, 1) == 1 && ReadExactly(fd, reply.data(), reply.size(), 2000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fd);
  stop();

  // Only the record bytes are summed, modulo 65536; the two count bytes before them are left out.
  uint16_t sum = 0;
  for (int i = 2; i < 2 + kRecords * 8; ++i) sum = static_cast<uint16_t>(sum + reply[i]);
  // The count comes high byte first (4064 is 0x0F, 0xE0), the sum low byte first.
  const int count = reply[0] << 8 | reply[1];
  const int remote = reply[2 + kRecords * 8] | reply[3 + kRecords * 8] << 8;
  ok = ok && count == kRecords && remote == sum;
  if (!ok) std::fprintf(stderr, "bench_sim_line_rate: the download did not come whole\n");

  const double ratio = seconds / kLimitSeconds;
  std::printf("%-46s %10s %10s %8s\n", "measure", "figure", "limit", "ratio");
  std::printf("%-46s %9.2fs %9.2fs %8.3f%s\n", "dozimetar-sim --line-rate, 4064-record download",
              seconds, kLimitSeconds, ratio, ok ? "" : "  (failed)");
  std::printf("%-46s %9.2fs %10s %8.3f\n", "  against 11 bits x 32519 bytes at 9600 baud", seconds,
              "", seconds / kLineSeconds);
  // Too fast fails as well as too slow: the time must lie between about 36.55 and 38.05 s.
  return ok && ratio > 0.98 && ratio < 1.02 ? 0 : 1;
}
