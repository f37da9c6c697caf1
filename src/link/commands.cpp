#include "link/commands.h"

#include "link/port_access.h"
#include "platform/format.h"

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

// Takes one whole key: an extended key is a 0 followed by its scan code, and
// both go, so the scan code does not turn up later as a key of its own.
void DiscardKey(Program& p) {
  if (p.svc.keyboard.WaitKey() == 0) p.svc.keyboard.WaitKey();
}

}  // namespace

void Connect(Program& p) {
  Console& con = p.console();
  // A port lost since the main screen opened it (an adapter pulled and
  // plugged in again) is opened anew, and one that cannot be opened is named.
  InitPort(p);
  // A new connection may be another instrument: its configuration is unknown
  // until it has been read.
  p.data.ImageChecked = false;
  p.data.LogDownloaded = false;
  FlushInput(p);
  con.SetTextAttribute(kTextNormal);
  SendByte(p, kProbe);
  p.link.SafeModeActive = false;
  p.link.ConnectReply = ReceiveByteNoAck(p);
  con.Write(FormatInt(p.link.ConnectReply) + " ");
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
    con.WriteLine("connected " + FormatInt(p.link.ConnectReply) + p.link.SafeModeTag);
    p.link.Connected = true;
  } else {
    // No instrument, or one that does not accept: the operator's key ends the
    // attempt (after no reply at all that key is already waiting).
    DiscardKey(p);
    con.WriteLine("no connection");
    WritePortChoice(p);
  }
}

void Disconnect(Program& p) {
  BeginCommand(p);
  SendByte(p, kDisconnect);
  SkipTwo(p);
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  p.console().WriteLine("disconnected");
  p.link.Connected = false;
  p.link.SafeModeActive = false;
  p.data.LogDownloaded = false;  // the next instrument may be another one
}

void RestartInstrument(Program& p) {
  SendByte(p, kRestart);  // the instrument restarts at once and answers nothing
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  p.console().WriteLine("reset");
  p.link.Connected = false;
  p.link.SafeModeActive = false;
}

void ReadVersion(Program& p) {
  BeginCommand(p);
  SendByte(p, kVersion);
  p.link.FirmwareVersion = ReceiveByte(p);
  SkipTwo(p);
}

void ShowVersion(Program& p) {
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  ReadVersion(p);
  p.console().WriteLine("  Firmware verzija " + FormatInt(p.link.FirmwareVersion));
}

uint8_t GetRamByte(Program& p, uint8_t address) {
  // After a wait ended by a key nothing is asked until an operation clears
  // AbortFlag; the skipped read gives 0, and the callers show and compute
  // with it as with a read value.
  if (p.link.AbortFlag) return 0;
  BeginCommand(p);
  SendByte(p, kGetRam);
  SendByte(p, address);
  const uint8_t value = ReceiveByte(p);
  SkipTwo(p);
  return value;
}

void SetRamByte(Program& p, uint8_t value, uint8_t address) {
  BeginCommand(p);
  SendByte(p, kSetRam);
  SendByte(p, value);
  SendByte(p, address);
  SkipTwo(p);
}

void ClearRamByte(Program& p, uint8_t address) {
  SetRamByte(p, 0, address);
}

void EeEnduranceTest(Program& p) {
  BeginCommand(p);
  SendByte(p, kEndurance);
  SkipTwo(p);
}

void FillFF(Program& p) {
  const uint8_t code = p.data.Image[ee::kFillCode];
  if (code == 0x20 || code == 0x80) {
    BeginCommand(p);
    SendByte(p, kFill);
    SkipTwo(p);
  } else {
    p.console().WriteLine("?\?!?!?");  // written so it is no trigraph
  }
}

}  // namespace dz
