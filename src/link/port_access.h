// Byte level of the instrument link: port initialisation, sending with the
// 3 ms pause, and receive waits that only a key press ends.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// Initialises port ComPort (9600 8N2).  False when it cannot be opened: the
// reason (device and the system's words) is in LastPortError and told to
// LinkEvents::PortFailed.
bool InitPort(Program& p);
// Pauses 3 ms, then sends b.
void SendByte(Program& p, uint8_t b);
// Waits for one byte; a waiting key ends the wait with AbortFlag set.  In safe
// mode the byte 0xFC is sent after it (also after an aborted wait).
uint8_t ReceiveByte(Program& p);
// The same wait without the acknowledgement.
uint8_t ReceiveByteNoAck(Program& p);
// Receives and discards the two-byte reply trailer.
void SkipTwo(Program& p);
// Discards bytes until a receive attempt fails.  A line that does not fall
// silent within about two seconds, or until a key is pressed (the key stays
// for the menu), is noisy: LinkEvents::LineNoisy is told, true comes back, and
// the caller goes on as after a failed attempt.
bool FlushInput(Program& p);
// The same with another limit, for the rest of a reply that may take longer;
// the noisy line is only returned, not told.
bool DrainLine(Program& p, int limitMs);
// Before a command: when a wait that a key ended left a reply unfinished, what
// the instrument still sends of it is discarded first, so that it is not taken
// as this command's answer (in safe mode the aborted wait's acknowledgement
// releases one more byte of the old reply).  Not while that key still waits:
// the operation it ended is running out, one failed attempt a receive.
// True when that flush found the line noisy.
bool BeginCommand(Program& p);

// The waits of one operation, watched for a key press whatever AbortFlag held
// before: the flag is cleared when the scope begins, and when it ends an abort
// from before is put back (together with one of its own), so the operations
// after it still see it.  AbortFlag is only ever set, as every receive leaves it.
class AbortScope {
 public:
  explicit AbortScope(Program& p) : p_(p), before_(p.link.AbortFlag) { p.link.AbortFlag = false; }
  ~AbortScope() { p_.link.AbortFlag = before_ || p_.link.AbortFlag; }
  AbortScope(const AbortScope&) = delete;
  AbortScope& operator=(const AbortScope&) = delete;
  // A key ended a wait since the scope began.
  bool Aborted() const { return p_.link.AbortFlag; }

 private:
  Program& p_;
  bool before_;
};

}  // namespace dz
