#include "link/commands.h"

#include "link/agreed_read.h"
#include "link/link_events.h"
#include "link/port_access.h"
#include "link/summary_read.h"

namespace dz {
namespace {

constexpr uint8_t kProbe = 0x00;
constexpr uint8_t kConnectNormal = 'a';
constexpr uint8_t kConnectSafe = '!';
constexpr uint8_t kConnectAccepted = 'o';
constexpr uint8_t kVersion = 'v';
constexpr uint8_t kGetRam = 'g';
constexpr uint8_t kSetRam = 's';
constexpr uint8_t kDisconnect = 'q';
constexpr uint8_t kRestart = 'z';
constexpr uint8_t kEndurance = 'e';
constexpr uint8_t kFill = 0x18;
// A probe reply from 0xF8 on says the instrument can run in safe mode.
constexpr uint8_t kSafeModeReply = 0xF8;

// The RAM bytes the summary shows: a write to one of them (the dose reset)
// makes the connection's reading of them old.
bool IsSummaryAddress(uint8_t address) {
  return address == ram::kEventPointer || address == ram::kEventPointer + 1 ||
         (address >= ram::kTotalDose && address <= ram::kTotalDose + 2);
}

uint8_t ReadVersionOnce(Program& p) {
  BeginCommand(p);
  SendByte(p, kVersion);
  const uint8_t version = ReceiveByte(p);
  SkipTwo(p);
  return version;
}

}  // namespace

namespace driver {

Connection Connect(Program& p) {
  Connection c;
  // A port lost since the main screen opened it (an adapter pulled and
  // plugged in again) is opened anew, and one that cannot be opened is named.
  c.portOpened = InitPort(p);
  // A new connection may be another instrument: its configuration is unknown
  // until it has been read.
  p.data.ImageChecked = false;
  p.data.LogDownloaded = false;
  ForgetSummaryValues(p);
  FlushInput(p);
  SendByte(p, kProbe);
  p.link.SafeModeActive = false;
  const AbortScope watch(p);
  p.link.ConnectReply = ReceiveByteNoAck(p);
  const bool replied = !watch.Aborted();
  c.reply = p.link.ConnectReply;
  if (p.svc.linkEvents) p.svc.linkEvents->ConnectReply(c.reply);
  if (p.link.ConnectReply >= kSafeModeReply && p.link.SafeModeAllowed) {
    p.link.SafeModeActive = true;
  }
  if (p.link.SafeModeActive) {
    SendByte(p, kConnectSafe);
    p.link.SafeModeTag = "/S";
  } else {
    SendByte(p, kConnectNormal);
    p.link.SafeModeTag.clear();
  }
  const uint8_t answer = ReceiveByte(p);
  p.link.Connected = false;
  if (answer == kConnectAccepted) {
    ReceiveByte(p);  // its content is the instrument's own
    SkipTwo(p);
    p.link.Connected = true;
    c.outcome = LinkOutcome::Ok;
    c.safeMode = p.link.SafeModeActive;
  } else {
    c.outcome = replied && !watch.Aborted() ? LinkOutcome::Rejected : LinkOutcome::NoAnswer;
  }
  return c;
}

void Disconnect(Program& p) {
  BeginCommand(p);
  SendByte(p, kDisconnect);
  SkipTwo(p);
  p.link.Connected = false;
  p.link.SafeModeActive = false;
  p.data.LogDownloaded = false;  // the next instrument may be another one
  ForgetSummaryValues(p);
}

void RestartInstrument(Program& p) {
  SendByte(p, kRestart);  // the instrument restarts at once and answers nothing
  ForgetSummaryValues(p);
  p.link.Connected = false;
  p.link.SafeModeActive = false;
}

bool FillFF(Program& p) {
  const uint8_t code = p.data.Image[ee::kFillCode];
  if (code != 0x20 && code != 0x80) return false;
  BeginCommand(p);
  SendByte(p, kFill);
  SkipTwo(p);
  return true;
}

}  // namespace driver

uint8_t ReadVersion(Program& p) {
  p.link.FirmwareVersion = ReadVersionOnce(p);
  p.link.VersionSettled = true;
  return p.link.FirmwareVersion;
}

uint8_t ReadAgreedVersion(Program& p) {
  // The version chooses the dose unit of the files, and comes without a
  // checksum.
  uint8_t last = 0;
  const auto agreed = ReadUntilAgreed(
      p, [&p] { return ReadVersionOnce(p); }, last);
  p.link.FirmwareVersion = agreed.value_or(last);
  p.link.VersionSettled = agreed.has_value() || p.link.AbortFlag;
  return p.link.FirmwareVersion;
}

namespace driver {

RamRead GetRamByte(Program& p, uint8_t address) {
  RamRead r;
  // After a wait ended by a key nothing is asked until an operation clears
  // AbortFlag; the skipped read gives 0, and the callers show and compute
  // with it as with a read value.
  if (p.link.AbortFlag) return r;
  r.asked = true;
  BeginCommand(p);
  SendByte(p, kGetRam);
  SendByte(p, address);
  r.value = ReceiveByte(p);
  SkipTwo(p);
  r.outcome = p.link.AbortFlag ? LinkOutcome::Aborted : LinkOutcome::Ok;
  return r;
}

LinkOutcome SetRamByte(Program& p, uint8_t value, uint8_t address) {
  if (IsSummaryAddress(address)) ForgetSummaryValues(p);
  const AbortScope watch(p);
  BeginCommand(p);
  SendByte(p, kSetRam);
  SendByte(p, value);
  SendByte(p, address);
  SkipTwo(p);
  return watch.Aborted() ? LinkOutcome::Aborted : LinkOutcome::Ok;
}

}  // namespace driver

uint8_t GetRamByte(Program& p, uint8_t address) {
  return driver::GetRamByte(p, address).value;
}

void SetRamByte(Program& p, uint8_t value, uint8_t address) {
  driver::SetRamByte(p, value, address);
}

void ClearRamByte(Program& p, uint8_t address) {
  SetRamByte(p, 0, address);
}

void EeEnduranceTest(Program& p) {
  BeginCommand(p);
  SendByte(p, kEndurance);
  SkipTwo(p);
}

}  // namespace dz
