/*
 * Captures, resets and restores the instrument state that a dose reset changes. The caller takes a
 * snapshot before ResetFromSnapshot, which takes none itself, and hands it to RestoreSnapshot if
 * the reset fails. All three work through p.data.Image, and an aborted or failed link step makes
 * each report failure.
 */
#include "service/unattended_reset.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "link/commands.h"
#include "link/port_access.h"
#include "link/transfers.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"

namespace dz {
namespace {

// Every RAM byte a dose reset writes: the counters it clears and the live
// event pointer.
constexpr auto kResetBytes = [] {
  std::array<uint8_t, std::size(kClearedOnReset) + 2> bytes{};
  std::copy(std::begin(kClearedOnReset), std::end(kClearedOnReset), bytes.begin());
  bytes[bytes.size() - 2] = ram::kEventPointer;
  bytes[bytes.size() - 1] = ram::kEventPointer + 1;
  return bytes;
}();
// Ties the table to the snapshot's array: 17 cleared counters plus 2 pointer bytes make 19.
static_assert(kResetBytes.size() == std::tuple_size_v<decltype(InstrumentSnapshot::ram)>);

constexpr int kReadsAtMost = 4;

// A RAM byte no checksum covers, read until two reads in a row agree.
bool ReadAgreed(Program& p, uint8_t address, uint8_t& value) {
  std::optional<uint8_t> before;
  // Only neighbouring reads are compared: 5, 7, 7 gives 7 on the third read, while 5, 7, 5, 7
  // fails and leaves value untouched.
  for (int i = 0; i < kReadsAtMost; ++i) {
    const RamRead r = driver::GetRamByte(p, address);
    if (r.outcome != LinkOutcome::Ok) return false;
    if (before && *before == r.value) {
      value = r.value;
      return true;
    }
    before = r.value;
  }
  return false;
}

uint8_t ValueAt(const InstrumentSnapshot& s, uint8_t address) {
  for (const auto& [at, value] : s.ram)
    if (at == address) return value;
  // An address outside the snapshot gives 0, just like a stored zero.
  return 0;
}

// Configuration bytes 64 to 127, the half a reset writes.
constexpr int kHighHalf = 64;

bool SameHighHalf(const EeImage& a, const EeImage& b) {
  return std::equal(a.begin() + kHighHalf, a.begin() + 2 * kHighHalf, b.begin() + kHighHalf);
}

}  // namespace

bool TakeSnapshot(Program& p, InstrumentSnapshot& s) {
  const AbortScope scope(p);
  for (size_t i = 0; i < s.ram.size(); ++i) {
    s.ram[i].first = kResetBytes[i];
    if (!ReadAgreed(p, kResetBytes[i], s.ram[i].second)) return false;
  }
  // Copied from memory, not read here, so p.data.Image must already hold the instrument's
  // configuration.
  s.image = p.data.Image;
  s.records =
      RecordCountFromPointer(ValueAt(s, ram::kEventPointer), ValueAt(s, ram::kEventPointer + 1));
  // High byte first: 1, 2, 3 gives 65536 + 512 + 3 = 66051.
  s.totalDose = ValueAt(s, ram::kTotalDose) << 16 | ValueAt(s, ram::kTotalDose + 1) << 8 |
                ValueAt(s, ram::kTotalDose + 2);
  return true;
}

ResetOutcome ResetFromSnapshot(Program& p) {
  if (!p.data.ImageChecked) return ResetOutcome::Failed;
  const AbortScope scope(p);
  PrepareDoseReset(p);
  p.svc.clock.Pause(3);
  const bool written = WriteEeHighUnreported(p);
  // Failing here can leave counters already cleared, hence RestoreSnapshot.
  if (!written || scope.Aborted()) return ResetOutcome::Failed;
  SetInstrumentClock(p);
  return scope.Aborted() ? ResetOutcome::Failed : ResetOutcome::Reset;
}

bool RestoreSnapshot(Program& p, const InstrumentSnapshot& s) {
  const AbortScope scope(p);
  for (const auto& [address, value] : s.ram)
    if (driver::SetRamByte(p, value, address) != LinkOutcome::Ok) return false;
  p.data.Image = s.image;
  if (!WriteEeHighUnreported(p) || p.link.AbortFlag) return false;
  // What the instrument holds now, read as it was read before.
  InstrumentSnapshot now;
  if (!TakeSnapshot(p, now)) return false;
  const BlockRead image = driver::ReadEeImage(p);
  if (image.outcome != LinkOutcome::Ok) return false;
  // Compares p.data.Image, not now.image, which TakeSnapshot copied before the configuration was
  // read back.
  return now.ram == s.ram && SameHighHalf(p.data.Image, s.image);
}

}  // namespace dz
