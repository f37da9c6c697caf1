#include "serve_loop.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "model/state_file.h"

namespace dz::sim {
namespace {

// One byte on a 9600-baud line with a start bit, 8 data bits and 2 stop bits.
constexpr int64_t kByteNs = 11 * 1000000000LL / 9600;  // 1,145,833 ns
constexpr int64_t kMs = 1000000;
constexpr int64_t kPeriodicSaveNs = 60 * 1000 * kMs;
constexpr int64_t kReopenDelayNs = 1000 * kMs;
constexpr int64_t kHangupBackoffNs = 50 * kMs;
// Bytes sent before a hang-up get this long to be read before the line drops.
constexpr int64_t kHangupLingerNs = 200 * kMs;

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000LL + ts.tv_nsec;
}

struct PendingByte {
  int64_t at = 0;  // when it has crossed the line
  uint8_t byte = 0;
  bool hangupAfter = false;
  int original = -1;  // the byte before a corruption, or -1
};

}  // namespace

bool SaveInstrument(const Instrument& instrument, const std::string& path) {
  std::string error;
  if (!SaveStateFile(path, instrument.State(), static_cast<int64_t>(::time(nullptr)), error)) {
    std::fprintf(stderr, "dozimetar-sim: %s\n", error.c_str());
    return false;
  }
  return true;
}

int Serve(Instrument& instrument, PtyDevice& device, LineFaults& faults, ByteLog& log,
          const ServeSettings& settings) {
  // Line-rate pacing sleeps to the microsecond; the default timer slack of
  // 50 us a sleep would add up to seconds over a download.
  if (settings.lineRate) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const int64_t started = MonotonicNs();
  auto seconds = [&](int64_t ns) { return static_cast<double>(ns - started) / 1e9; };

  int64_t timeBase = started;  // wall time already handed to the instrument
  int64_t lastSave = started;
  uint64_t savedRevision = instrument.Revision();
  int64_t outLineFree = started;  // the instrument's transmitter is busy until then
  int64_t inLineFree = started;   // the program's bytes are still arriving until then
  std::deque<PendingByte> incoming;
  std::optional<PendingByte> outgoing;
  int64_t hangupAt = -1;         // when the line drops
  int64_t reopenAt = -1;         // after a hang-up: when the device comes back
  int64_t masterQuietUntil = 0;  // back-off after the master reported a hang-up
  int exitCode = 0;
  bool backToBack = false;  // a byte has just been written

  for (;;) {
    int64_t now = MonotonicNs();

    // The instrument's own time.
    const int64_t ms = (now - timeBase) / kMs;
    if (ms > 0) {
      instrument.Advance(ms);
      timeBase += ms * kMs;
    }

    // Bytes from the program that have crossed the line.  The instrument
    // answers from the moment a byte arrived, not from when this loop woke up
    // to see it (in safe mode every byte waits for such an arrival).
    int64_t arrivedAt = -1;
    while (!incoming.empty() && incoming.front().at <= now) {
      arrivedAt = incoming.front().at;
      log.In(seconds(now), incoming.front().byte);
      instrument.Receive(incoming.front().byte);
      incoming.pop_front();
    }

    // Saved before any reply to a change goes out.
    if (!settings.statePath.empty() &&
        (instrument.Revision() != savedRevision || now - lastSave >= kPeriodicSaveNs)) {
      if (SaveInstrument(instrument, settings.statePath)) savedRevision = instrument.Revision();
      lastSave = now;
    }

    // The line drops; the instrument says nothing more until it does.
    if (hangupAt >= 0) {
      instrument.AbandonReply();
      if (now >= hangupAt) {
        hangupAt = -1;
        device.Close();
        outgoing.reset();
        reopenAt = now + kReopenDelayNs;
        log.Note(seconds(now), "hang-up");
        if (!settings.linkPath.empty()) RemoveLink(settings.linkPath, device.Path());
      }
    }

    // A hung-up device comes back after a second, possibly under a new path.
    if (!device.IsOpen() && reopenAt >= 0 && now >= reopenAt) {
      std::string error;
      if (!device.Open(error)) {
        std::fprintf(stderr, "dozimetar-sim: %s\n", error.c_str());
        return 1;
      }
      reopenAt = -1;
      // The link first: whoever reads the new path may open the link at once.
      if (!settings.linkPath.empty() && !PointLink(settings.linkPath, device.Path(), error)) {
        std::fprintf(stderr, "dozimetar-sim: %s\n", error.c_str());
      }
      std::printf("%s\n", device.Path().c_str());
      std::fflush(stdout);
      log.Note(seconds(now), "device " + device.Path());
    }

    // The next byte of the reply, with its fate on the line.
    while (!outgoing && device.IsOpen()) {
      const auto b = instrument.NextOutgoing();
      if (!b) break;
      const ByteFate fate = faults.Outgoing(*b);
      if (fate.stallNow) {
        instrument.AbandonReply();
        log.Note(seconds(now), "stall: the rest of the reply is not sent");
      }
      // Right after a byte went out, the next one of the same reply was ready
      // when the transmitter came free, not when this loop woke up.
      const int64_t base = backToBack       ? std::min(now, outLineFree)
                           : arrivedAt >= 0 ? std::min(now, arrivedAt)
                                            : now;
      const int64_t ready = base + int64_t{faults.DelayMs()} * kMs;
      // A lost byte took its time on the line all the same.
      const int64_t crossed = settings.lineRate ? std::max(ready, outLineFree) + kByteNs : ready;
      if (settings.lineRate) outLineFree = crossed;
      if (!fate.send) {
        log.Out(seconds(now), *b, "dropped");
      } else {
        outgoing = PendingByte{crossed, fate.byte, fate.hangupNow, fate.corrupted ? *b : -1};
      }
      if (fate.hangupNow && !fate.send) {
        instrument.AbandonReply();
        hangupAt = now + kHangupLingerNs;
      }
    }

    backToBack = false;

    // Write it when it is due.
    bool waitWritable = false;
    if (outgoing && device.IsOpen() && outgoing->at <= now) {
      const ssize_t n = ::write(device.Master(), &outgoing->byte, 1);
      if (n == 1) {
        now = MonotonicNs();
        if (!settings.lineRate) outLineFree = now;
        if (outgoing->original >= 0) {
          log.Out(seconds(now), outgoing->byte, "corrupted", outgoing->original);
        } else {
          log.Out(seconds(now), outgoing->byte);
        }
        const bool hangup = outgoing->hangupAfter;
        outgoing.reset();
        if (hangup) {
          instrument.AbandonReply();
          hangupAt = now + kHangupLingerNs;
        }
        backToBack = true;
        continue;  // the next byte may be due at once
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) waitWritable = true;
      if (n < 0 && errno == EIO) masterQuietUntil = now + kHangupBackoffNs;
    }

    // Sleep until something is due or arrives.
    int64_t wake = now + 1000 * kMs;
    wake = std::min(wake, timeBase + 1000 * kMs);  // the next instrument second, roughly
    if (!incoming.empty()) wake = std::min(wake, incoming.front().at);
    if (outgoing && !waitWritable) wake = std::min(wake, outgoing->at);
    if (reopenAt >= 0) wake = std::min(wake, reopenAt);
    if (hangupAt >= 0) wake = std::min(wake, hangupAt);
    if (masterQuietUntil > now) wake = std::min(wake, masterQuietUntil);
    const int64_t wait = std::max<int64_t>(0, wake - now);

    pollfd fds[2] = {{settings.signalFd, POLLIN, 0}, {-1, 0, 0}};
    nfds_t nfds = settings.signalFd >= 0 ? 1 : 0;
    if (settings.signalFd < 0) fds[0].fd = -1;
    const bool useMaster = device.IsOpen() && now >= masterQuietUntil;
    if (useMaster) {
      fds[1] = {device.Master(), static_cast<short>(POLLIN | (waitWritable ? POLLOUT : 0)), 0};
      nfds = 2;
    }
    const timespec ts{static_cast<time_t>(wait / 1000000000LL),
                      static_cast<long>(wait % 1000000000LL)};
    const int ready = ppoll(fds, nfds, &ts, nullptr);
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "dozimetar-sim: poll: %s\n", std::strerror(errno));
      return 1;
    }
    now = MonotonicNs();

    if (settings.signalFd >= 0 && (fds[0].revents & POLLIN)) {
      signalfd_siginfo info{};
      if (::read(settings.signalFd, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD && settings.child > 0) {
          int status = 0;
          if (::waitpid(settings.child, &status, WNOHANG) == settings.child) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
          }
        } else if (info.ssi_signo != SIGCHLD) {
          if (settings.child > 0) {
            ::kill(settings.child, SIGTERM);
            int status = 0;
            ::waitpid(settings.child, &status, 0);
          }
          break;
        }
      }
    }

    if (useMaster && nfds == 2) {
      if (fds[1].revents & POLLIN) {
        uint8_t buf[256];
        const ssize_t n = ::read(device.Master(), buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
          PendingByte p{now, buf[i], false, -1};
          if (settings.lineRate) {
            p.at = std::max(now, inLineFree) + kByteNs;
            inLineFree = p.at;
          }
          incoming.push_back(p);
        }
        if (n < 0 && errno == EIO) masterQuietUntil = now + kHangupBackoffNs;
      } else if (fds[1].revents & (POLLHUP | POLLERR)) {
        // No program on the device (should not happen while we hold the
        // slave, but never spin on it).
        masterQuietUntil = now + kHangupBackoffNs;
      }
    }
  }
  return exitCode;
}

}  // namespace dz::sim
