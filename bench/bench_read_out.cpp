// How long a read-out without keys (dozimetar --read-out, and each read-out
// of the station) takes against dozimetar-sim with line-rate emulation, from
// the instrument's first answer to both files saved, against the time the
// bytes of that exchange need on the line: every byte either way after the
// first answer, 11 bits at 9600 baud.  4064 records; limit 1.02 x the line.
//  1. the read-out: connect, configuration, summary, download, data file and
//     dated report (saved durably), disconnect;
//  2. the same with the import of the data file into a new dose archive, as
//     --station --archive makes it.
// Usage: bench_read_out [plain|archive ...] (both when none is given).
// The simulator is DOZIMETAR_SIM_BIN, or ../sim/dozimetar-sim beside this program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_sim.h"
#include "bench_support.h"
#include "export/cli/data_file_import.h"
#include "platform/linux/posix_clock.h"
#include "platform/linux/serial_port.h"
#include "platform/tone.h"
#include "program.h"
#include "service/link_lines.h"
#include "station/read_out.h"
#include "station/unattended_line.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kByteSeconds = 11.0 / 9600.0;  // 1 start, 8 data, 2 stop bits

// The real port, with the moment of the first byte received and the bytes
// that went either way from then on.
class CountingPort : public dz::PortService {
 public:
  explicit CountingPort(dz::PortService& port) : port_(port) {}
  dz::PortStatus Init(int16_t n, uint8_t params) override { return port_.Init(n, params); }
  dz::PortStatus Send(int16_t n, uint8_t b) override {
    if (answered) ++bytes;
    return port_.Send(n, b);
  }
  dz::ReceiveAttempt Receive(int16_t n) override {
    const dz::ReceiveAttempt a = port_.Receive(n);
    if (a.status == 0) {
      if (!answered) firstAnswer = SteadyClock::now();
      answered = true;
      ++bytes;
    }
    return a;
  }
  bool answered = false;
  SteadyClock::time_point firstAnswer;
  long bytes = 0;

 private:
  dz::PortService& port_;
};

struct Result {
  bool ok = false;
  double seconds = 0;
  double line = 0;
};

Result ReadOut(bool archive) {
  bench::Sim sim;
  if (!sim.Start({"--records", "4064", "--line-rate", "--rate", "0", "--record-interval", "0"})) {
    std::fprintf(stderr, "cannot start %s\n", bench::SimBinary().c_str());
    return {};
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_read_out." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  dz::SerialPortService real({sim.device, ""}, 100, nullptr);
  CountingPort port(real);
  dz::PosixClock clock;
  dz::UnattendedLine line(port, nullptr, clock);
  bench::NullConsole console;
  dz::SilentTone tone;
  dz::Settings settings;
  bench::RealOutputs outputs;
  dz::Program p(dz::Services{line, console, line, clock, tone, outputs.outputs, nullptr, settings,
                             &bench::NoEnd, 0, nullptr});
  dz::OperatorLinkLines lines(p);
  p.svc.linkEvents = &lines;
  p.link.SafeModeAllowed = false;
  const dz::ReadOutResult r = dz::ReadOutInstrument(p, line);
  Result result;
  result.ok = r.outcome == dz::ReadOutOutcome::Saved && r.records == 4064;
  if (result.ok && archive) {
    std::string why;
    result.ok = dz::kex::ImportDataFile(
        "archive.sqlite", r.files.front(), [] {}, why);
    if (!result.ok) std::fprintf(stderr, "import failed: %s\n", why.c_str());
  }
  result.seconds = std::chrono::duration<double>(SteadyClock::now() - port.firstAnswer).count();
  result.line = static_cast<double>(port.bytes) * kByteSeconds;
  if (!result.ok) std::fprintf(stderr, "read-out failed: %s\n", r.why.c_str());
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
  return result;
}

bool Report(const char* what, const Result& r) {
  const double limit = 1.02 * r.line;
  std::printf("%-46s %9.2fs %9.2fs %8.3f%s\n", what, r.seconds, limit, r.seconds / limit,
              r.ok ? "" : "  (failed)");
  std::printf("%-46s %9.2fs %10s %8.3f\n", "  against the line's own time", r.seconds, "",
              r.seconds / r.line);
  return r.ok && r.seconds <= limit;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> cases(argv + 1, argv + argc);
  if (cases.empty()) cases = {"plain", "archive"};
  std::printf("%-46s %10s %10s %8s\n", "measure", "figure", "limit", "ratio");
  bool ok = true;
  for (const auto& c : cases) {
    if (c == "plain") {
      ok &= Report("read-out of 4064 records, files saved", ReadOut(false));
    } else if (c == "archive") {
      ok &= Report("the same and imported into the archive", ReadOut(true));
    } else {
      std::fprintf(stderr, "unknown case %s (plain, archive)\n", c.c_str());
      return 2;
    }
  }
  return ok ? 0 : 1;
}
