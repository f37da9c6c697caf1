// How much a wait for a silent instrument costs, and how soon a key ends it.
//  1. CPU time used while ReceiveByte waits 10 s on a silent pseudo-terminal,
//     against the goal of 1% of one core.
//  2. Delay from a key press to the end of the wait, against one receive
//     time-out (the port service's own attempt length).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "link/port_access.h"
#include "platform/linux/posix_clock.h"
#include "platform/linux/serial_port.h"
#include "platform/tone.h"
#include "program.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// A keyboard whose key is "pressed" at a chosen moment.
class TimedKeyboard : public dz::Keyboard {
 public:
  bool KeyWaiting() override { return SteadyClock::now() >= pressAt; }
  uint8_t WaitKey() override { return ' '; }
  void Unread(uint8_t) override {}
  SteadyClock::time_point pressAt = SteadyClock::time_point::max();
};

}  // namespace

int main(int argc, char** argv) {
  const double waitSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int timeoutMs = 100;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(master);
  ::unlockpt(master);
  dz::SerialPortService port({::ptsname(master), ""}, timeoutMs, nullptr);
  bench::NullConsole console;
  TimedKeyboard keyboard;
  dz::PosixClock clock;
  dz::SilentTone tone;
  dz::Settings settings;
  bench::RealOutputs real;
  dz::Program p(dz::Services{port, console, keyboard, clock, tone, real.outputs, nullptr, settings,
                             &bench::NoEnd, 0, nullptr});
  dz::InitPort(p);

  // 1. CPU while waiting.
  keyboard.pressAt = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(waitSeconds));
  const double cpu0 = bench::CpuSeconds();
  const auto wall0 = SteadyClock::now();
  dz::ReceiveByte(p);
  const double wall = std::chrono::duration<double>(SteadyClock::now() - wall0).count();
  const double cpuShare = (bench::CpuSeconds() - cpu0) / wall;
  std::printf("%-44s %10s %10s %8s\n", "measure", "figure", "limit", "ratio");
  std::printf("%-44s %9.3f%% %9.1f%% %8.3f\n", "CPU while ReceiveByte waits (silent port)",
              cpuShare * 100, 1.0, cpuShare / 0.01);

  // 2. Key press to end of wait, at random moments within an attempt.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> offsetMs(0, 3 * timeoutMs);
  double worst = 0, sum = 0;
  const int presses = 20;
  for (int i = 0; i < presses; ++i) {
    p.link.AbortFlag = false;
    keyboard.pressAt = SteadyClock::now() + std::chrono::milliseconds(offsetMs(rng));
    dz::ReceiveByte(p);
    const double delayMs =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - keyboard.pressAt).count();
    worst = std::max(worst, delayMs);
    sum += delayMs;
  }
  std::printf("%-44s %8.1fms %8dms %8.3f\n", "key press to end of wait (worst of 20)", worst,
              timeoutMs, worst / timeoutMs);
  std::printf("%-44s %8.1fms %8dms %8.3f\n", "key press to end of wait (mean)", sum / presses,
              timeoutMs, sum / presses / timeoutMs);
  ::close(master);
  return cpuShare < 0.01 && worst <= timeoutMs * 1.05 ? 0 : 1;
}
