// The instrument's short commands and the connect handshake.
#pragma once
#include <cstdint>
#include <string>

#include "link/link_result.h"
#include "program.h"

namespace dz {

// What a connect handshake found.
struct Connection {
  // Ok: the instrument accepted (Connected holds).  NoAnswer: nothing came,
  // the wait ended by a key.  Rejected: an answer came, but no acceptance.
  LinkOutcome outcome = LinkOutcome::NoAnswer;
  bool portOpened = false;  // false: LastPortError says why
  uint8_t reply = 0;        // the probe's reply (ConnectReply), 0 when none came
  bool safeMode = false;    // connected in safe mode ("/S")
};

// What a RAM read brought.
struct RamRead {
  uint8_t value = 0;  // 0 when the read was skipped or a key ended its wait
  // Ok; Aborted: a key ended a wait of this read, or one before it left
  // AbortFlag set and nothing was asked (`asked` false).
  LinkOutcome outcome = LinkOutcome::Aborted;
  bool asked = false;
};

namespace driver {

// One RAM byte; while AbortFlag is set nothing is sent.
RamRead GetRamByte(Program& p, uint8_t address);
// Sets one RAM byte: Ok, or Aborted when a key ended a wait for the trailer
// (the instrument may or may not have taken it).
LinkOutcome SetRamByte(Program& p, uint8_t value, uint8_t address);

// The connect handshake, on the port opened again first if it was lost.  A
// failed one leaves Connected false.  Either way the configuration image
// counts as unchecked until it is read again (ImageChecked), and the event
// log as not downloaded (LogDownloaded).  The probe's reply is told to
// LinkEvents.  Writes nothing and reads no key.
Connection Connect(Program& p);
// Ends the connection ('q'); the next instrument may be another one.
void Disconnect(Program& p);
// Restarts the instrument ('z'), which answers nothing; the connection ends.
void RestartInstrument(Program& p);
// False, and nothing sent, when the configuration's fill code allows no fill.
bool FillFF(Program& p);

}  // namespace driver

// The firmware version into FirmwareVersion, and returned.
uint8_t ReadVersion(Program& p);
// The same for a connection whose files follow: read until two reads in a row
// agree (at most kAgreeingReadsAtMost); VersionSettled false when none did.
uint8_t ReadAgreedVersion(Program& p);
// The value of driver::GetRamByte, and driver::SetRamByte without its outcome.
uint8_t GetRamByte(Program& p, uint8_t address);
void SetRamByte(Program& p, uint8_t value, uint8_t address);
void ClearRamByte(Program& p, uint8_t address);
void EeEnduranceTest(Program& p);

}  // namespace dz
