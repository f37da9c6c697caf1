// How long a full event log download takes through the real serial port
// service against dozimetar-sim, against what the line itself needs.
//  1. --line-rate, normal mode: 4064 records (2 + 32512 + 2 + 2 bytes) take
//     37.3 s at 9600 baud with 11 bits a byte; limit 1.02 x that.
//  2. --line-rate, safe mode: every byte waits for its acknowledgement, two
//     byte times a byte, 74.5 s; limit 1.03 x that.
//     The simulator's byte log gives the turnaround of each acknowledgement
//     beyond the line's own byte time, the share of the program, the
//     pseudo-terminals and the simulator together.
//     The same download by the least a reader can do (a blocking read of
//     each byte and its acknowledgement written back, nothing else) runs
//     beside it on the same simulated line: the pseudo-terminals' hand-over
//     and the simulator's wake-ups cost every reader the same, and no real
//     serial port has them.  The program is held to 1.03 x the line's two
//     byte times or 1.03 x that reader's time, whichever is longer, and both
//     ratios are shown.
//  3. No line-rate emulation: a full download in under 1 s.
// Usage: bench_download [fast|normal|safe ...] (all three when none is given).
// The simulator is DOZIMETAR_SIM_BIN, or ../sim/dozimetar-sim beside this program.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_sim.h"
#include "bench_support.h"
#include "link/commands.h"
#include "link/event_download.h"
#include "link/port_access.h"
#include "link/transfers.h"
#include "platform/linux/posix_clock.h"
#include "platform/linux/serial_port.h"
#include "platform/tone.h"
#include "program.h"
#include "service/link_lines.h"
#include "text/line_record.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kDownloadBytes = 2 + 4064 * 8 + 2 + 2;
constexpr double kByteSeconds = 11.0 / 9600.0;  // 1 start, 8 data, 2 stop bits

struct Result {
  bool ok = false;
  double seconds = 0;
  double turnaroundMs = -1;  // safe mode: median instrument byte out to 0xFC in, less a byte time
};

// Seconds of the day of a trace record's stamp ("2026-12-22 09:05:03.123456").
double SecondsOfDay(const std::string& stamp) {
  int h = 0, m = 0;
  double s = 0;
  std::sscanf(stamp.c_str() + 11, "%d:%d:%lf", &h, &m, &s);
  return h * 3600.0 + m * 60.0 + s;
}

// From the simulator's byte log (a trace: TX from the program, RX to it): the
// median time from a byte the instrument sent to the acknowledgement arriving
// back, less the acknowledgement's own byte time.  That is the program's
// turnaround plus the pseudo-terminals' and the simulator's latencies.  A pair
// that spans midnight is left out.
double MedianTurnaroundMs(const std::string& logPath) {
  std::ifstream in(logPath);
  std::string line;
  double lastOut = -1;
  std::vector<double> turns;
  while (std::getline(in, line)) {
    dz::LineRecord r;
    if (!dz::ParseLineRecord(line, r)) continue;
    const double t = SecondsOfDay(r.stamp);
    if (r.kind == dz::LineRecord::Kind::kReceived) {
      lastOut = t;
    } else if (r.kind == dz::LineRecord::Kind::kSent && r.byte == 0xFC && lastOut >= 0) {
      if (t >= lastOut) turns.push_back((t - lastOut - kByteSeconds) * 1000);
      lastOut = -1;
    }
  }
  if (turns.empty()) return -1;
  std::nth_element(turns.begin(), turns.begin() + turns.size() / 2, turns.end());
  return turns[turns.size() / 2];
}

Result Download(bool lineRate, bool safeMode) {
  std::vector<std::string> args = {"--records", "4064", "--connect-reply", safeMode ? "250" : "97"};
  if (lineRate) args.push_back("--line-rate");
  char logPath[] = "/tmp/bench_download_logXXXXXX";
  const int logFd = safeMode ? ::mkstemp(logPath) : -1;
  if (logFd >= 0) {
    ::close(logFd);
    args.insert(args.end(), {"--log", logPath});
  }
  bench::Sim sim;
  if (!sim.Start(args)) {
    std::fprintf(stderr, "cannot start %s\n", bench::SimBinary().c_str());
    return {};
  }
  dz::SerialPortService port({sim.device, ""}, 100, nullptr);
  bench::NullConsole console;
  bench::ConstantKeyboard keyboard(' ');
  dz::PosixClock clock;
  dz::SilentTone tone;
  dz::Settings settings;
  bench::RealOutputs real;
  dz::Program p(dz::Services{port, console, keyboard, clock, tone, real.outputs, nullptr, settings,
                             &bench::NoEnd, 0, nullptr});
  dz::InitPort(p);
  dz::Connect(p);
  dz::ReadEeImage(p);  // the stored pointer gives the count
  if (!p.link.Connected || p.link.SafeModeActive != safeMode ||
      p.link.LocalSum != p.link.RemoteSum) {
    std::fprintf(stderr, "connect or configuration read failed\n");
    return {};
  }
  const auto t0 = SteadyClock::now();
  dz::LoadEvents(p);
  Result r;
  r.seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
  r.ok = p.data.EventCount == 4064 && p.link.LocalSum == p.link.RemoteSum;
  if (!r.ok) std::fprintf(stderr, "download failed: %d records\n", p.data.EventCount);
  dz::Disconnect(p);
  if (logFd >= 0) {
    r.turnaroundMs = MedianTurnaroundMs(logPath);
    ::unlink(logPath);
  }
  return r;
}

// The least a safe-mode reader can do: connect in safe mode, ask for the
// event log and acknowledge every byte as it comes, with blocking reads and
// no time-outs, key checks or sums.  Its time, from the command to the last
// acknowledgement, is what the simulated line allows any reader.
Result MinimalSafeDownload() {
  bench::Sim sim;
  if (!sim.Start({"--records", "4064", "--connect-reply", "250", "--line-rate"})) return {};
  const int fd = ::open(sim.device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return {};
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
  auto put = [fd](uint8_t b) { return ::write(fd, &b, 1) == 1; };
  auto get = [fd](uint8_t& b) { return ::read(fd, &b, 1) == 1; };
  auto getAck = [&](uint8_t& b) { return get(b) && put(0xFC); };
  uint8_t b = 0;
  Result r;
  // Probe, safe connect, then 'o' and three more bytes, each acknowledged.
  if (!put(0x00) || !get(b) || !put('!')) return r;
  for (int i = 0; i < 4; ++i) {
    if (!getAck(b)) return r;
  }
  const auto t0 = SteadyClock::now();
  uint8_t high = 0, low = 0;
  if (!put('l') || !getAck(high) || !getAck(low)) return r;
  const int rest = ((high << 8) | low) * 8 + 4;  // records, sum and trailer
  for (int i = 0; i < rest; ++i) {
    if (!getAck(b)) return r;
  }
  r.seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
  r.ok = ((high << 8) | low) == 4064;
  put('q');
  ::close(fd);
  return r;
}

bool Report(const char* what, const Result& r, double limit) {
  std::printf("%-46s %9.2fs %9.2fs %8.3f%s\n", what, r.seconds, limit, r.seconds / limit,
              r.ok ? "" : "  (failed)");
  return r.ok && r.seconds <= limit;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> cases(argv + 1, argv + argc);
  if (cases.empty()) cases = {"fast", "normal", "safe"};
  const double line = kDownloadBytes * kByteSeconds;
  std::printf("%-46s %10s %10s %8s\n", "measure", "figure", "limit", "ratio");
  bool ok = true;
  for (const auto& c : cases) {
    if (c == "fast") {
      ok &= Report("4064 records, no line-rate emulation", Download(false, false), 1.0);
    } else if (c == "normal") {
      const Result r = Download(true, false);
      ok &= Report("4064 records at 9600 baud", r, 1.02 * line);
      std::printf("%-46s %9.2fs %10s %8.3f\n", "  against the line's own time", r.seconds, "",
                  r.seconds / line);
    } else if (c == "safe") {
      const Result r = Download(true, true);
      const Result floor = MinimalSafeDownload();
      const double limit = std::max(1.03 * 2 * line, floor.ok ? 1.03 * floor.seconds : 0.0);
      ok &= Report("4064 records at 9600 baud, safe mode", r, limit);
      std::printf("%-46s %9.2fs %10s %8.3f\n", "  against two byte times a byte", r.seconds, "",
                  r.seconds / (2 * line));
      std::printf("%-46s %9.2fs %10s %8.3f%s\n", "  the least reader on the same line",
                  floor.seconds, "", floor.seconds / (2 * line), floor.ok ? "" : "  (failed)");
      std::printf("%-46s %9.2fs %10s %8.3f\n", "  the program against that reader", r.seconds, "",
                  floor.ok ? r.seconds / floor.seconds : 0.0);
      std::printf("%-46s %8.3fms %8.3fms %8.3f\n", "  turnaround a byte (median, beyond the line)",
                  r.turnaroundMs, kByteSeconds * 1000, r.turnaroundMs / (kByteSeconds * 1000));
    } else {
      std::fprintf(stderr, "unknown case %s (fast, normal, safe)\n", c.c_str());
      return 2;
    }
  }
  return ok ? 0 : 1;
}
