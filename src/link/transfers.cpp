#include "link/transfers.h"

#include "data/firmware.h"
#include "link/commands.h"
#include "link/port_access.h"

namespace dz::driver {
namespace {

constexpr uint8_t kReadImage = 'r';
constexpr uint8_t kReadSpare = 0xB2;
constexpr uint8_t kWriteLow = 'w';
constexpr uint8_t kWriteHigh = 'u';
constexpr uint8_t kWriteSpare = 0xB3;
constexpr uint8_t kConfirm = 'Y';
constexpr uint8_t kReject = 0x00;
constexpr int kHalf = 64;
constexpr int kSettleMs = 100;   // after the flush, before the first data byte
constexpr int kBytePaceMs = 15;  // before each data byte, on top of SendByte's 3 ms

int16_t SumOf(uint8_t low, uint8_t high) {
  return static_cast<int16_t>(low | high << 8);
}

// Receives the two sum bytes, low byte first.  Tells whether a key ended one
// of the two waits, whatever AbortFlag held before.
bool ReceiveSum(Program& p, uint8_t& low, uint8_t& high) {
  const AbortScope scope(p);
  low = ReceiveByte(p);
  high = ReceiveByte(p);
  return scope.Aborted();
}

// A block read of 128 bytes into `block`.  An abort in the data leaves the
// bytes received so far (the last one the aborted wait's 0) and the rest as
// they were, LocalSum 0 and RemoteSum as it was.
BlockRead ReadBlock(Program& p, uint8_t command, EeImage& block) {
  BlockRead r;
  const bool image = &block == &p.data.Image;
  if (image) p.data.ImageChecked = false;  // until this read's sums agree
  p.link.LocalSum = 0;
  p.link.AbortFlag = false;
  BeginCommand(p);
  SendByte(p, command);
  for (int i = 0; i < kEeSize; ++i) {
    block[i] = ReceiveByte(p);
    if (p.link.AbortFlag) break;
  }
  if (p.link.AbortFlag) {
    r.remoteSum = p.link.RemoteSum;
    return r;
  }
  p.link.LocalSum = static_cast<int16_t>(ByteSum(block, 0, kEeSize));
  uint8_t low = 0, high = 0;
  const bool sumAborted = ReceiveSum(p, low, high);
  block[ee::kChecksumLow] = low;
  block[ee::kChecksumHigh] = high;
  SkipTwo(p);
  p.link.RemoteSum = SumOf(low, high);
  r.dataComplete = true;
  r.localSum = p.link.LocalSum;
  r.remoteSum = p.link.RemoteSum;
  if (sumAborted) {
    r.outcome = LinkOutcome::Aborted;
  } else if (p.link.LocalSum == p.link.RemoteSum) {
    r.outcome = LinkOutcome::Ok;
    if (image) p.data.ImageChecked = true;
  } else {
    r.outcome = LinkOutcome::WrongSum;
  }
  return r;
}

struct WriteKind {
  uint8_t command;
  bool alwaysReadVersion;
};

// A block write of 64 bytes from block[first..first+63].  The program's copy
// never changes.  A block whose sums differ, or whose sum wait a key ended, is
// rejected with 0x00 where the firmware takes a confirmation, so the
// instrument does not keep a block nobody checked.
BlockWrite WriteBlock(Program& p, const WriteKind& kind, const EeImage& block, int first) {
  BlockWrite w;
  if (kind.alwaysReadVersion || p.link.FirmwareVersion == 0) ReadVersion(p);
  SendByte(p, kind.command);
  FlushInput(p);
  uint16_t sum = 0;
  p.link.LocalSum = 0;
  p.svc.clock.Pause(kSettleMs);
  for (int i = first; i < first + kHalf; ++i) {
    p.svc.clock.Pause(kBytePaceMs);
    SendByte(p, block[i]);
    sum = static_cast<uint16_t>(sum + block[i]);
  }
  p.link.LocalSum = static_cast<int16_t>(sum);
  uint8_t low = 0, high = 0;
  const bool aborted = ReceiveSum(p, low, high);
  p.link.RemoteSum = SumOf(low, high);
  const FirmwareProfile firmware = ProfileOf(p.link.FirmwareVersion);
  if (firmware.writeTrailer) SkipTwo(p);
  w.localSum = p.link.LocalSum;
  w.remoteSum = p.link.RemoteSum;
  if (!aborted && p.link.LocalSum == p.link.RemoteSum) {
    if (firmware.writeConfirm) {
      SendByte(p, kConfirm);
      SkipTwo(p);
    }
    w.outcome = LinkOutcome::Ok;
    return w;
  }
  if (firmware.writeConfirm) {
    SendByte(p, kReject);
    SkipTwo(p);
  }
  w.outcome = aborted ? LinkOutcome::Aborted : LinkOutcome::Rejected;
  return w;
}

}  // namespace

BlockRead ReadEeImage(Program& p) {
  return ReadBlock(p, kReadImage, p.data.Image);
}

BlockRead ReadEeSpare(Program& p) {
  return ReadBlock(p, kReadSpare, p.data.Spare);
}

BlockWrite WriteEeLow(Program& p) {
  return WriteBlock(p, {kWriteLow, true}, p.data.Image, 0);
}

BlockWrite WriteEeHigh(Program& p) {
  return WriteBlock(p, {kWriteHigh, false}, p.data.Image, kHalf);
}

BlockWrite WriteEeSpare(Program& p) {
  return WriteBlock(p, {kWriteSpare, true}, p.data.Spare, 0);
}

}  // namespace dz::driver
