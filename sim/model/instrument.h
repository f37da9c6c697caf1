// The simulated instrument as a serial peer: it takes the bytes the program
// sends, answers with the bytes of the instrument's command protocol, and runs
// its clock and counters as time is advanced.  Plain library code: no device,
// no timing of its own; the caller moves bytes and time.
//
// Behaviour on the line, as this firmware does it:
// - Replies are queued whole when a command is complete; NextOutgoing hands
//   them out one byte at a time.  In safe mode (after '!') the next byte is
//   withheld until 0xFC acknowledges the previous one; the reply to the connect
//   probe 0x00 is never acknowledged (the probe ends safe mode).
// - A command byte that arrives while a reply is still queued abandons the rest
//   of that reply and is served at once, so a program that gave up on a reply
//   (a key press, a lost byte) gets a clean answer to its next command.
//   Unknown bytes are ignored and leave a queued reply alone.
// - Block writes (w, u, 0xB3) take exactly 64 data bytes after the command,
//   whatever their values; the instrument is silent meanwhile.  Then it sends
//   the 16-bit sum of the data, low byte first, and by firmware version: below
//   106, 111..115 and 120 store the block and send the trailer; 106..109, 116
//   and above except 120 wait for 'Y' (store, trailer) or 0x00 (discard,
//   trailer), any other command byte discards the block and is served; 110
//   stores and sends nothing more.  A write that stalls for 10 s (data or
//   confirmation) is abandoned and nothing is stored; so is a 'g' or 's'
//   whose argument bytes stop for 1 s.
// - 'z' restarts: the connection drops, safe mode ends, nothing is sent.
// - 'e' runs the EEPROM endurance test on a scratch cell: memory unchanged.
// - 0x18 fills the event memory with 0xFF; the pointers stay as they are.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

#include "model/instrument_state.h"
#include "model/live_counters.h"
#include "model/rng.h"

namespace dz::sim {

// How long a block write may wait for its next byte before it is abandoned.
constexpr int64_t kWriteStallMs = 10000;
// The argument bytes of 'g' and 's' follow their command 3 ms apart.
constexpr int64_t kArgumentStallMs = 1000;

class Instrument {
 public:
  explicit Instrument(InstrumentState state, LiveSettings live = {}, uint64_t seed = 1);

  // A byte arrives from the program.
  void Receive(uint8_t byte);
  // The next byte the instrument sends, if it has one and may send it now.
  std::optional<uint8_t> NextOutgoing();
  // Bytes of the present reply not yet handed out (withheld ones included).
  size_t QueuedBytes() const { return queue_.size(); }
  bool SafeMode() const { return safeMode_; }
  bool AwaitingAck() const { return awaitingAck_; }
  // Drops whatever is left of the present reply (a stalled or cut line).
  void AbandonReply();

  // Runs the instrument `ms` milliseconds forward: clock, counters, records.
  void Advance(int64_t ms);

  const InstrumentState& State() const { return state_; }
  // Direct access for setting an instrument up; call Touch() after a change
  // that should be saved.
  InstrumentState& Memory() { return state_; }
  LiveSettings& Live() { return live_; }
  // Counts the changes worth saving: memory written by a command, a record
  // appended, a fill.  The clock's ticking does not count.
  uint64_t Revision() const { return revision_; }
  void Touch() { ++revision_; }

  // Appends a record now (see AppendRecord); false when it could not.
  bool LogRecord(uint8_t kind);

 private:
  enum class Phase { Idle, GetAddress, SetValue, SetAddress, WriteData, WriteConfirm };
  enum class Block { Low, High, Spare };

  void Command(uint8_t byte);
  void StartReply();
  void Queue(uint8_t b) { queue_.push_back(b); }
  void QueueTrailer();
  void QueueBlockRead(const uint8_t* block);
  void QueueDownload();
  void WriteDataByte(uint8_t b);
  void StoreBlock();
  void FinishWrite(bool store);
  void RunSeconds(int64_t seconds);
  void ScheduleSpecial();

  InstrumentState state_;
  LiveSettings live_;
  Rng rng_;

  std::deque<uint8_t> queue_;
  bool safeMode_ = false;
  bool awaitingAck_ = false;
  bool leaveSafeModeAfterReply_ = false;

  Phase phase_ = Phase::Idle;
  uint8_t argument_ = 0;
  Block block_ = Block::Low;
  uint8_t data_[64] = {};
  int dataCount_ = 0;
  int64_t phaseIdleMs_ = 0;

  int64_t pendingMs_ = 0;
  double secondsToSpecial_ = -1;
  uint64_t revision_ = 0;
};

// Protocol variants by firmware version.
bool HasWriteTrailer(uint8_t firmware);
bool NeedsWriteConfirm(uint8_t firmware);

}  // namespace dz::sim
