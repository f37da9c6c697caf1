// How long the dose diagram of a full event log takes at the largest mode:
//  1. drawing 4064 records at 1280 x 1024 into the framebuffer, graphics
//     opened and closed as the screen does it; limit 20 ms;
//  2. encoding that picture as a PNG file's bytes; limit 200 ms;
//  3. (for information) writing it as a file beside its name and renaming it.
// Prints each figure with its limit and the ratio; exits 1 when one is over.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "graphics/dose_diagram.h"
#include "graphics/graphics_startup.h"
#include "platform/tone.h"
#include "program.h"
#include "surface/graphics_library.h"
#include "surface/png_encoder.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

class NoPort : public dz::PortService {
 public:
  dz::PortStatus Init(int16_t, uint8_t) override { return {}; }
  dz::PortStatus Send(int16_t, uint8_t) override { return {}; }
  dz::ReceiveAttempt Receive(int16_t) override { return {0x80, 0}; }
};

class StillClock : public dz::Clock {
 public:
  dz::DateTime Now() override { return {2011, 8, 7, 0, 9, 0, 5, 3, 0}; }
  void Pause(int) override {}
};

// Keeps a copy of the finished picture; the key is the keyboard's at once.
class KeepingPresenter : public dz::GraphicsPresenter {
 public:
  uint8_t ShowAndWaitKey(const dz::Framebuffer& screen, const std::string&,
                         dz::Keyboard& terminal) override {
    if (keep) last = screen;
    return terminal.WaitKey();
  }
  bool keep = false;
  dz::Framebuffer last;
};

// A full log: a record every 10 minutes for 28 days, a background of a few
// impulses each, three exposures, a special record every 61st.
void FillLog(dz::Program& p) {
  int32_t total = 0;
  for (int l = 1; l <= dz::kMaxEventRecords; ++l) {
    const int seconds = l * 600 + (l * 53) % 300;
    total += 2 + (l * 7) % 5;
    if (l % 1000 > 400 && l % 1000 < 410) total += 2500;
    const int hours = seconds / 3600;
    p.data.Log.At(l).bytes = {static_cast<uint8_t>(hours >> 8),
                              static_cast<uint8_t>(hours),
                              static_cast<uint8_t>(seconds / 60 % 60),
                              static_cast<uint8_t>(seconds % 60),
                              static_cast<uint8_t>(total >> 16),
                              static_cast<uint8_t>(total >> 8),
                              static_cast<uint8_t>(total),
                              static_cast<uint8_t>(l % 61 == 0 ? 20 : 0)};
  }
  p.data.EventCount = dz::kMaxEventRecords;
}

double Milliseconds(SteadyClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  NoPort port;
  bench::NullConsole console;
  bench::ConstantKeyboard keyboard(' ');
  StillClock clock;
  dz::SilentTone tone;
  dz::Settings settings;
  auto owned = std::make_unique<KeepingPresenter>();
  KeepingPresenter* presenter = owned.get();
  dz::GraphicsLibrary library(std::move(owned));
  bench::RealOutputs real;
  dz::Program p(dz::Services{port, console, keyboard, clock, tone, real.outputs, &library, settings,
                             &bench::NoEnd, 0, nullptr});
  p.ClockNow = clock.Now();
  p.shell.ResolutionMode = 6;
  FillLog(p);
  dz::InstallGraphicsDriver(p);

  constexpr int kRuns = 25;
  std::vector<double> draw;
  for (int run = 0; run < kRuns; ++run) {
    const auto t0 = SteadyClock::now();
    dz::ShowDoseDiagram(p);
    draw.push_back(Milliseconds(SteadyClock::now() - t0));
  }
  presenter->keep = true;
  dz::ShowDoseDiagram(p);
  const dz::Framebuffer& picture = presenter->last;

  std::vector<double> encode;
  std::vector<uint8_t> bytes;
  for (int run = 0; run < kRuns; ++run) {
    const auto t0 = SteadyClock::now();
    std::string reason;
    if (!dz::EncodePng(picture, bytes, &reason)) {
      std::printf("PNG encoding failed: %s\n", reason.c_str());
      return 1;
    }
    encode.push_back(Milliseconds(SteadyClock::now() - t0));
  }

  std::string dirTemplate = (std::filesystem::temp_directory_path() / "dz-bench-XXXXXX").string();
  const std::string dir = ::mkdtemp(dirTemplate.data());
  std::vector<double> write;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = SteadyClock::now();
    std::vector<uint8_t> bytes;
    std::string reason;
    dz::FileFailure failure;
    if (!dz::EncodePng(picture, bytes, &reason) ||
        !dz::SaveFile(real.files, dir + "/2340708E.PNG",
                      {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, failure)) {
      std::printf("PNG file failed: %s%s\n", reason.c_str(), failure.reason.c_str());
      return 1;
    }
    write.push_back(Milliseconds(SteadyClock::now() - t0));
  }
  std::filesystem::remove_all(dir);

  auto show = [](const char* what, std::vector<double> v, double limit) {
    std::sort(v.begin(), v.end());
    const double median = v[v.size() / 2];
    if (limit > 0) {
      std::printf("%-40s median %7.2f ms (worst %7.2f ms)  limit %6.1f ms  ratio %.3f\n", what,
                  median, v.back(), limit, median / limit);
    } else {
      std::printf("%-40s median %7.2f ms (worst %7.2f ms)  (no limit: includes fsync)\n", what,
                  median, v.back());
    }
    return limit <= 0 || median <= limit;
  };
  std::printf("dose diagram of 4064 records at 1280 x 1024, %d runs, PNG %zu bytes\n", kRuns,
              bytes.size());
  const bool drawOk = show("diagram into the framebuffer", draw, 20.0);
  const bool encodeOk = show("PNG encoding", encode, 200.0);
  const bool writeOk = show("PNG file written and renamed", write, 0);
  const bool ok = drawOk && encodeOk && writeOk;
  return ok ? 0 : 1;
}
