// How long the program's own work takes to write the dose report and the data
// file of a full event log (4064 records), against a limit of 50 ms each.
// The summary's five RAM reads are answered at once from memory, so the
// figure is the writers' share: formatting, dates, and the file written,
// forced to the disk and renamed into place, in a fresh directory under /tmp
// (or the directory given as the first argument).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/tone.h"
#include "program.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "settings/settings.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

class InstantClock : public dz::Clock {
 public:
  dz::DateTime Now() override { return {2012, 4, 20, 5, 14, 0, 30, 15, 0}; }
  void Pause(int) override {}
};

// Answers 'g' address with a RAM value and the two-byte trailer, at once.
class RamPort : public dz::PortService {
 public:
  dz::PortStatus Init(int16_t, uint8_t) override { return {}; }
  dz::PortStatus Send(int16_t, uint8_t b) override {
    if (address_) {
      address_ = false;
      queue_.insert(queue_.end(), {ram[b], 0, 0});
    } else if (b == 'g') {
      address_ = true;
    }
    return {};
  }
  dz::ReceiveAttempt Receive(int16_t) override {
    if (queue_.empty()) return {0x80, 0};
    const uint8_t b = queue_.front();
    queue_.pop_front();
    return {0, b};
  }
  uint8_t ram[256] = {};

 private:
  bool address_ = false;
  std::deque<uint8_t> queue_;
};

void FillInstrument(dz::Program& p, RamPort& port) {
  dz::EeImage& ee = p.data.Image;
  ee[dz::ee::kFactorC] = 100;
  ee[dz::ee::kSource] = 1;
  ee[dz::ee::kFlags] = 0x80;
  ee[dz::ee::kDosimeterNumber] = 0x04;
  ee[dz::ee::kDosimeterNumber + 1] = 0xD2;
  ee[dz::ee::kEventPointer] = 0x80;
  for (int i = 0; i < dz::ee::kUserNameLength; ++i) ee[dz::ee::kUserName + i] = ' ';
  const uint8_t start[6] = {111, 8, 7, 9, 5, 3};
  for (int i = 0; i < 6; ++i) ee[dz::ee::kStartTime + i] = start[i];
  port.ram[dz::ram::kEventPointer] = 0x80;
  p.link.FirmwareVersion = 126;
  for (int i = 1; i <= dz::kMaxEventRecords; ++i) {
    // One record every 4 hours (about 1.9 years in all), a few impulses each.
    const int hours = 4 * i;
    const int32_t total = 37 * i;
    p.data.Log.At(i).bytes = {static_cast<uint8_t>(hours >> 8),  static_cast<uint8_t>(hours),
                              static_cast<uint8_t>(i % 60),      static_cast<uint8_t>(i * 7 % 60),
                              static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 8),
                              static_cast<uint8_t>(total),       static_cast<uint8_t>(i % 50 == 0)};
  }
  p.data.EventCount = dz::kMaxEventRecords;
}

double Milliseconds(SteadyClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : "/tmp";
  std::string pattern = base + "/dz_bench_reportsXXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  RamPort port;
  bench::NullConsole console;
  bench::ConstantKeyboard keyboard('4');
  InstantClock clock;
  dz::SilentTone tone;
  dz::Settings settings;
  bench::RealOutputs real;
  dz::Program p(dz::Services{port, console, keyboard, clock, tone, real.outputs, nullptr, settings,
                             &bench::NoEnd, 0, nullptr});
  p.ClockNow = clock.Now();
  FillInstrument(p, port);

  constexpr int kRuns = 15;
  std::vector<double> report, data;
  for (int run = 0; run < kRuns; ++run) {
    auto t0 = SteadyClock::now();
    dz::PrintReport(p);
    auto t1 = SteadyClock::now();
    dz::SaveDataFile(p);
    auto t2 = SteadyClock::now();
    report.push_back(Milliseconds(t1 - t0));
    data.push_back(Milliseconds(t2 - t1));
  }
  const auto reportSize = std::filesystem::file_size("IZLAZ.TXT");
  const auto dataSize = std::filesystem::file_size(p.reports.FileName);
  std::filesystem::current_path(oldCwd);
  std::filesystem::remove_all(dir);

  const double limit = 50.0;
  auto show = [&](const char* what, std::vector<double> v, uintmax_t bytes) {
    std::sort(v.begin(), v.end());
    const double median = v[v.size() / 2];
    std::printf("%-34s median %7.2f ms (worst %7.2f ms, %ju bytes)  limit %5.1f ms  ratio %.3f\n",
                what, median, v.back(), bytes, limit, median / limit);
    return median <= limit;
  };
  std::printf("4064 records, %d runs, files in %s\n", kRuns, base.c_str());
  const bool reportOk = show("dose report to IZLAZ.TXT", report, reportSize);
  const bool dataOk = show("data file .KEX", data, dataSize);
  const bool ok = reportOk && dataOk;
  return ok ? 0 : 1;
}
