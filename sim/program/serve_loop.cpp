#include "serve_loop.h"

#include <errno.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "line_drop.h"
#include "line_pacing.h"
#include "model/state_file.h"
#include "platform/linux/posix_atomic_file.h"
#include "serve_signals.h"

namespace dz::sim {
namespace {

constexpr int64_t kPeriodicSaveNs = 60 * 1000 * kMs;
constexpr int64_t kHangupBackoffNs = 50 * kMs;

struct PendingByte {
  int64_t at = 0;  // when it has crossed the line
  uint8_t byte = 0;
  bool hangupAfter = false;
  int original = -1;  // the byte before a corruption, or -1
};

// One run of Serve: the state the passes of its loop share.
class ServeLoop {
 public:
  ServeLoop(Instrument& instrument, PtyDevice& device, LineFaults& faults, ByteLog& log,
            const ServeSettings& settings, int64_t started)
      : instrument_(instrument),
        device_(device),
        faults_(faults),
        log_(log),
        settings_(settings),
        timeBase_(started),
        lastSave_(started),
        savedRevision_(instrument.Revision()),
        pacing_(settings.lineRate, started),
        drop_(device, log, settings.linkPath) {}

  int Run();

 private:
  void RunInstrumentClock(int64_t now);
  int64_t HandArrivals(int64_t now);
  void SaveIfChanged(int64_t now);
  void QueueReply(int64_t now, int64_t arrivedAt);
  enum class Write { kNone, kWritten, kBlocked };
  Write WriteDue(int64_t now);
  // Sleeps until something is due or arrives; false when serving ends, with
  // exitCode_ set.
  bool Sleep(int64_t now, bool waitWritable);
  void ReadProgram(int64_t now);

  Instrument& instrument_;
  PtyDevice& device_;
  LineFaults& faults_;
  ByteLog& log_;
  const ServeSettings& settings_;
  int64_t timeBase_;  // wall time already handed to the instrument
  int64_t lastSave_;
  uint64_t savedRevision_;
  LinePacing pacing_;
  LineDrop drop_;
  std::deque<PendingByte> incoming_;
  std::optional<PendingByte> outgoing_;
  int64_t masterQuietUntil_ = 0;  // back-off after the master reported a hang-up
  int exitCode_ = 0;
};

int ServeLoop::Run() {
  for (;;) {
    int64_t now = MonotonicNs();
    RunInstrumentClock(now);
    const int64_t arrivedAt = HandArrivals(now);
    SaveIfChanged(now);  // before any reply to a change goes out

    // The line drops; the instrument says nothing more until it does.
    if (drop_.HangingUp()) instrument_.AbandonReply();
    if (drop_.CloseIfDue(now)) outgoing_.reset();
    if (!drop_.ReopenIfDue(now)) return 1;

    QueueReply(now, arrivedAt);
    pacing_.Pause();
    const Write write = WriteDue(now);
    if (write == Write::kWritten) continue;  // the next byte may be due at once
    if (!Sleep(now, write == Write::kBlocked)) return exitCode_;
  }
}

// The instrument's own time runs with the wall clock, in whole milliseconds.
void ServeLoop::RunInstrumentClock(int64_t now) {
  const int64_t ms = (now - timeBase_) / kMs;
  if (ms > 0) {
    instrument_.Advance(ms);
    timeBase_ += ms * kMs;
  }
}

// Hands the instrument the program's bytes that have crossed the line; returns
// when the last of them arrived, or -1.  The instrument answers from the
// moment a byte arrived, not from when the loop woke up to see it (in safe
// mode every byte waits for such an arrival).
int64_t ServeLoop::HandArrivals(int64_t now) {
  int64_t arrivedAt = -1;
  while (!incoming_.empty() && incoming_.front().at <= now) {
    arrivedAt = incoming_.front().at;
    log_.In(incoming_.front().byte);
    instrument_.Receive(incoming_.front().byte);
    incoming_.pop_front();
  }
  return arrivedAt;
}

void ServeLoop::SaveIfChanged(int64_t now) {
  if (settings_.statePath.empty()) return;
  if (instrument_.Revision() == savedRevision_ && now - lastSave_ < kPeriodicSaveNs) return;
  if (SaveInstrument(instrument_, settings_.statePath)) savedRevision_ = instrument_.Revision();
  lastSave_ = now;
}

// Takes the next byte of the reply, with its fate on the line, unless one is
// still waiting to be written; lost bytes are logged and the next one taken.
void ServeLoop::QueueReply(int64_t now, int64_t arrivedAt) {
  while (!outgoing_ && device_.IsOpen()) {
    const auto b = instrument_.NextOutgoing();
    if (!b) return;
    const ByteFate fate = faults_.Outgoing(*b);
    if (fate.stallNow) {
      instrument_.AbandonReply();
      log_.Note("stall: the rest of the reply is not sent");
    }
    const int64_t crossed = pacing_.Outgoing(now, arrivedAt, faults_.DelayMs());
    if (!fate.send) {
      log_.Out(*b, "dropped");
      if (fate.hangupNow) {
        instrument_.AbandonReply();
        drop_.HangUpSoon(now);
      }
    } else {
      outgoing_ = PendingByte{crossed, fate.byte, fate.hangupNow, fate.corrupted ? *b : -1};
    }
  }
}

ServeLoop::Write ServeLoop::WriteDue(int64_t now) {
  if (!outgoing_ || !device_.IsOpen() || outgoing_->at > now) return Write::kNone;
  const ssize_t n = ::write(device_.Master(), &outgoing_->byte, 1);
  if (n == 1) {
    now = MonotonicNs();
    pacing_.Written(now);
    if (outgoing_->original >= 0) {
      log_.Out(outgoing_->byte, "corrupted", outgoing_->original);
    } else {
      log_.Out(outgoing_->byte);
    }
    if (outgoing_->hangupAfter) {
      instrument_.AbandonReply();
      drop_.HangUpSoon(now);
    }
    outgoing_.reset();
    return Write::kWritten;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Write::kBlocked;
  if (n < 0 && errno == EIO) masterQuietUntil_ = now + kHangupBackoffNs;
  return Write::kNone;
}

bool ServeLoop::Sleep(int64_t now, bool waitWritable) {
  int64_t wake = now + 1000 * kMs;
  wake = std::min(wake, timeBase_ + 1000 * kMs);  // the next instrument second, roughly
  if (!incoming_.empty()) wake = std::min(wake, incoming_.front().at);
  if (outgoing_ && !waitWritable) wake = std::min(wake, outgoing_->at);
  wake = drop_.NextDue(wake);
  if (masterQuietUntil_ > now) wake = std::min(wake, masterQuietUntil_);
  const int64_t wait = std::max<int64_t>(0, wake - now);

  pollfd fds[2] = {{settings_.signalFd, POLLIN, 0}, {-1, 0, 0}};
  nfds_t nfds = settings_.signalFd >= 0 ? 1 : 0;
  const bool useMaster = device_.IsOpen() && now >= masterQuietUntil_;
  if (useMaster) {
    fds[1] = {device_.Master(), static_cast<short>(POLLIN | (waitWritable ? POLLOUT : 0)), 0};
    nfds = 2;
  }
  const timespec ts{static_cast<time_t>(wait / 1000000000LL),
                    static_cast<long>(wait % 1000000000LL)};
  if (ppoll(fds, nfds, &ts, nullptr) < 0 && errno != EINTR) {
    std::fprintf(stderr, "dozimetar-sim: poll: %s\n", std::strerror(errno));
    exitCode_ = 1;
    return false;
  }
  now = MonotonicNs();
  if (settings_.signalFd >= 0 && (fds[0].revents & POLLIN) &&
      TakeSignal(settings_.signalFd, settings_.child, exitCode_)) {
    return false;
  }
  if (!useMaster) return true;
  if (fds[1].revents & POLLIN) {
    ReadProgram(now);
  } else if (fds[1].revents & (POLLHUP | POLLERR)) {
    // No program on the device (should not happen while we hold the slave,
    // but never spin on it).
    masterQuietUntil_ = now + kHangupBackoffNs;
  }
  return true;
}

// The program's bytes, each due at the instrument when it has crossed the line.
void ServeLoop::ReadProgram(int64_t now) {
  uint8_t buf[256];
  const ssize_t n = ::read(device_.Master(), buf, sizeof buf);
  for (ssize_t i = 0; i < n; ++i) incoming_.push_back({pacing_.Incoming(now), buf[i], false, -1});
  if (n < 0 && errno == EIO) masterQuietUntil_ = now + kHangupBackoffNs;
}

}  // namespace

bool SaveInstrument(const Instrument& instrument, const std::string& path) {
  std::string error;
  PosixAtomicFileWriter files;
  if (!SaveStateFile(files, path, instrument.State(), static_cast<int64_t>(::time(nullptr)),
                     error)) {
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
  ServeLoop loop(instrument, device, faults, log, settings, MonotonicNs());
  return loop.Run();
}

}  // namespace dz::sim
