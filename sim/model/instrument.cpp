/*
 * Plays the instrument's side of the serial line and runs its measuring. Receive steers each
 * incoming byte by the current phase, either as an argument of a command under way or as a new
 * command; replies collect in one queue that NextOutgoing empties byte by byte. Advance moves time
 * on independently: it drops stalled commands and runs the counters in whole seconds. Both sides
 * work on the same memory state, and changes to be saved raise the revision through Touch.
 */
#include "model/instrument.h"

#include <algorithm>
#include <cmath>

namespace dz::sim {
namespace {

constexpr uint8_t kAck = 0xFC;
constexpr uint8_t kConfirm = 'Y';
constexpr uint8_t kReject = 0x00;

}  // namespace

// The simulated firmware's own idea of how its block writes end.  It is kept
// apart from the program's firmware profile table (src/data/firmware.h) on
// purpose: the tests check one against the other, so a slip in that table
// shows as a protocol failure instead of being copied into the instrument.
bool HasWriteTrailer(uint8_t firmware) {
  return firmware < 106 || (firmware >= 111 && firmware <= 115) || firmware == 120;
}

// Versions 110 and 120 are left out: 120 belongs to HasWriteTrailer, while 110 matches neither
// function and takes the last branch of WriteDataByte.
bool NeedsWriteConfirm(uint8_t firmware) {
  return (firmware >= 106 && firmware <= 109) || (firmware >= 116 && firmware != 120);
}

Instrument::Instrument(InstrumentState state, LiveSettings live, uint64_t seed)
    : state_(state), live_(live), rng_(seed) {
  // Brings the derived RAM cells into line with the given state before the first byte can read
  // them.
  RefreshDerivedRam(state_, live_);
}

void Instrument::Receive(uint8_t byte) {
  phaseIdleMs_ = 0;
  switch (phase_) {
    // Comes before any test for an acknowledgement or command, because 0xFC and the command
    // letters are ordinary values inside a block.
    case Phase::WriteData:
      WriteDataByte(byte);
      return;
    case Phase::GetAddress:
      phase_ = Phase::Idle;
      Queue(state_.ram[byte]);
      QueueTrailer();
      return;
    case Phase::SetValue:
      argument_ = byte;
      phase_ = Phase::SetAddress;
      return;
    case Phase::SetAddress:
      phase_ = Phase::Idle;
      state_.ram[byte] = argument_;
      // The reported alarm threshold follows the active one at once.
      if (byte >= ram::kActiveThreshold && byte < ram::kActiveThreshold + 3) {
        RefreshDerivedRam(state_, live_);
      }
      Touch();
      QueueTrailer();
      return;
    case Phase::WriteConfirm:
      if (byte == kAck) {
        awaitingAck_ = false;  // the acknowledgement of a sum byte
        return;
      }
      // In this phase 0x00 means discard the block, not the connect probe it would be when idle.
      if (byte == kConfirm || byte == kReject) {
        FinishWrite(byte == kConfirm);
        return;
      }
      // The program has moved on: the block is discarded and the byte taken
      // as the next command.
      phase_ = Phase::Idle;
      // The phase is reset beforehand because Command ignores unknown bytes without calling
      // StartReply; the block is dropped even then.
      Command(byte);
      return;
    case Phase::Idle:
      if (byte == kAck) {
        if (!awaitingAck_) return;  // stray acknowledgement
        awaitingAck_ = false;
        // Safe mode ends only once the last trailer byte of the 'q' reply is acknowledged, so both
        // trailer bytes are still handed out under acknowledgement.
        if (queue_.empty() && leaveSafeModeAfterReply_) {
          safeMode_ = false;
          leaveSafeModeAfterReply_ = false;
        }
        return;
      }
      Command(byte);
      return;
  }
}

void Instrument::Command(uint8_t byte) {
  switch (byte) {
    case 0x00:  // connect probe: answered without acknowledgement
      StartReply();
      safeMode_ = false;
      Queue(state_.connectReply);
      return;
    case 'a':
    case '!':
      StartReply();
      safeMode_ = byte == '!';
      Queue('o');
      Queue(kConnectSecond);
      QueueTrailer();
      return;
    case 'v':
      StartReply();
      Queue(state_.firmware);
      QueueTrailer();
      return;
    case 'g':
      StartReply();
      phase_ = Phase::GetAddress;
      return;
    case 's':
      StartReply();
      phase_ = Phase::SetValue;
      return;
    case 'q':
      StartReply();
      QueueTrailer();
      // Set after StartReply, which would otherwise act on the flag at once and clear it.
      leaveSafeModeAfterReply_ = safeMode_;
      return;
    case 'z':  // restart: the connection is dropped, nothing is sent
      StartReply();
      safeMode_ = false;
      return;
    case 'e':  // endurance test on a scratch cell
      StartReply();
      QueueTrailer();
      return;
    case 0x18:
      StartReply();
      state_.events.fill(0xFF);
      Touch();
      QueueTrailer();
      return;
    case 'r':
      StartReply();
      QueueBlockRead(state_.config.data());
      return;
    case 0xB2:
      StartReply();
      QueueBlockRead(state_.spare.data());
      return;
    case 'w':
    case 'u':
    case 0xB3:
      StartReply();
      block_ = byte == 'w' ? Block::Low : byte == 'u' ? Block::High : Block::Spare;
      // Without this reset, a write following an earlier one would store past the end of data_.
      dataCount_ = 0;
      phase_ = Phase::WriteData;
      return;
    case 'l':
      StartReply();
      QueueDownload();
      return;
    default:  // unknown bytes are ignored, as the firmware does
      return;
  }
}

// Clears the line for a new command: unsent bytes, a missing acknowledgement and a half-finished
// phase are dropped. A pending exit from safe mode is completed here as well, in case the program
// skipped the final acknowledgement of 'q'.
void Instrument::StartReply() {
  queue_.clear();
  awaitingAck_ = false;
  phase_ = Phase::Idle;
  if (leaveSafeModeAfterReply_) {
    safeMode_ = false;
    leaveSafeModeAfterReply_ = false;
  }
}

void Instrument::QueueTrailer() {
  Queue(kTrailerFirst);
  Queue(kTrailerSecond);
}

void Instrument::QueueBlockRead(const uint8_t* block) {
  for (int i = 0; i < kConfigSize; ++i) Queue(block[i]);
  const uint16_t sum = ByteSum16(block, block + kConfigSize);
  Queue(static_cast<uint8_t>(sum));
  Queue(static_cast<uint8_t>(sum >> 8));
  QueueTrailer();
}

// The record count goes out high byte first but the sum low byte first: 300 records are announced
// as 01 2C, while a sum of 0x1234 is sent as 34 12. The sum covers the records only, not the
// count.
void Instrument::QueueDownload() {
  const int count = RecordsHeld(state_);
  Queue(static_cast<uint8_t>(count >> 8));
  Queue(static_cast<uint8_t>(count));
  const auto first = state_.events.begin();
  const auto last = first + count * kRecordBytes;
  for (auto it = first; it != last; ++it) Queue(*it);
  const uint16_t sum = ByteSum16(first, last);
  Queue(static_cast<uint8_t>(sum));
  Queue(static_cast<uint8_t>(sum >> 8));
  QueueTrailer();
}

void Instrument::WriteDataByte(uint8_t b) {
  data_[dataCount_++] = b;
  // The 64th byte completes the block. Every branch below leaves the WriteData phase, so no
  // further byte can reach data_ until a new write command resets the count.
  if (dataCount_ < 64) return;
  const uint16_t sum = ByteSum16(data_, data_ + 64);
  Queue(static_cast<uint8_t>(sum));
  Queue(static_cast<uint8_t>(sum >> 8));
  if (HasWriteTrailer(state_.firmware)) {
    StoreBlock();
    QueueTrailer();
    phase_ = Phase::Idle;
  } else if (NeedsWriteConfirm(state_.firmware)) {
    phase_ = Phase::WriteConfirm;
  } else {
    StoreBlock();
    phase_ = Phase::Idle;
  }
}

void Instrument::StoreBlock() {
  // 'w' and 'u' replace the lower and upper 64 bytes of the configuration; 0xB3 replaces the first
  // 64 bytes of the spare area.
  uint8_t* target = block_ == Block::Low    ? state_.config.data()
                    : block_ == Block::High ? state_.config.data() + 64
                                            : state_.spare.data();
  std::copy(data_, data_ + 64, target);
  Touch();
  RefreshDerivedRam(state_, live_);  // factor C may have changed
}

void Instrument::FinishWrite(bool store) {
  // Also drops sum bytes not yet sent, so the trailer is the whole of the answer.
  StartReply();
  if (store) StoreBlock();
  QueueTrailer();
}

std::optional<uint8_t> Instrument::NextOutgoing() {
  if (queue_.empty() || (safeMode_ && awaitingAck_)) return std::nullopt;
  const uint8_t b = queue_.front();
  queue_.pop_front();
  // A byte going out counts as activity too, so the wait for a confirmation is timed from the last
  // sum byte sent.
  phaseIdleMs_ = 0;
  if (safeMode_) awaitingAck_ = true;
  return b;
}

// Leaves the phase and a pending exit from safe mode alone; the next StartReply settles both.
void Instrument::AbandonReply() {
  queue_.clear();
  awaitingAck_ = false;
}

// Kind 0 is an ordinary interval record; RunSeconds passes 2 to 90 for special ones.
bool Instrument::LogRecord(uint8_t kind) {
  if (!AppendRecord(state_, kind)) return false;
  Touch();
  return true;
}

void Instrument::Advance(int64_t ms) {
  if (ms <= 0) return;
  if (phase_ != Phase::Idle) {
    // A command whose bytes stop coming (the program was stopped, the cable
    // pulled) is abandoned, so the next connect is not taken as its argument.
    const bool writing = phase_ == Phase::WriteData || phase_ == Phase::WriteConfirm;
    phaseIdleMs_ += ms;
    if (phaseIdleMs_ >= (writing ? kWriteStallMs : kArgumentStallMs)) {
      phase_ = Phase::Idle;  // abandoned: nothing stored
      AbandonReply();
    }
  }
  // Fractions of a second are carried over: steps of 500 ms and 700 ms run one second and leave
  // 200 ms for the next call.
  pendingMs_ += ms;
  const int64_t seconds = pendingMs_ / 1000;
  pendingMs_ %= 1000;
  RunSeconds(seconds);
}

void Instrument::ScheduleSpecial() {
  // A value of -1 means no special record is planned. Otherwise the wait is random around the mean
  // and at least one second.
  secondsToSpecial_ =
      live_.specialMeanSeconds > 0 ? std::max(1.0, rng_.Exponential(live_.specialMeanSeconds)) : -1;
}

void Instrument::RunSeconds(int64_t seconds) {
  if (seconds <= 0) return;
  // The mean can be changed through Live() between runs: zero cancels the planned record, and
  // switching it on plans the first. A wait already drawn is kept when only the mean changes.
  if (live_.specialMeanSeconds <= 0) {
    secondsToSpecial_ = -1;
  } else if (secondsToSpecial_ < 0) {
    ScheduleSpecial();
  }
  const double perHour = ImpulsesPerHour(live_.doseRateUsvPerHour);
  const bool inField = live_.doseRateUsvPerHour >= kFieldRateUsvPerHour;
  while (seconds > 0) {
    int64_t step = std::min(seconds, SecondsToNextBoundary(state_, live_));
    if (secondsToSpecial_ > 0) {
      // Ends the step at whichever comes first. With 100 s to run, a boundary in 40 s and a
      // special record due in 12.3 s, the step is 13 s.
      step =
          std::min(step, std::max<int64_t>(1, static_cast<int64_t>(std::ceil(secondsToSpecial_))));
    }
    // The mean is scaled to the length of the step: 3600 impulses an hour over 13 s gives a mean
    // of 13.
    const uint32_t impulses = rng_.Poisson(perHour * static_cast<double>(step) / 3600.0);
    const bool recordDue = RunCounters(state_, live_, step, impulses, inField);
    seconds -= step;
    // Logged before the special record, so an ordinary one due in the same step comes first in
    // memory.
    if (recordDue) LogRecord(0);
    if (secondsToSpecial_ > 0) {
      secondsToSpecial_ -= static_cast<double>(step);
      if (secondsToSpecial_ <= 0) {
        LogRecord(static_cast<uint8_t>(rng_.Between(2, 90)));
        ScheduleSpecial();
      }
    }
  }
  // Done once for the whole run; the derived cells are not refreshed by this function between
  // steps.
  RefreshDerivedRam(state_, live_);
}

}  // namespace dz::sim
