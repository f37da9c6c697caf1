// Taking a serial device for this program alone, and telling a serial line
// from everything else a path may name: a file, a FIFO, /dev/null, or the
// terminal the operator is typing into.
#pragma once
#include <string>

namespace dz {

// Checks that the freshly opened `fd` is a serial line other than this
// program's own terminal, then takes it exclusively: an advisory lock that
// other serial programs honour (flock) and the terminal's exclusive mode
// (TIOCEXCL, which makes further opens fail for anyone but root).  Returns
// why it refuses ("in use by another program", ...), or empty when the line
// is now this program's.  A refused fd is left untouched; the caller closes it.
std::string ClaimSerialLine(int fd);
// Gives the line back before it is closed: exclusive mode off, lock released.
// The exclusive mode must be switched off: on a pseudo-terminal it outlives
// the descriptor, and nobody but root could open the device again.
void ReleaseSerialLine(int fd);
// Only the exclusive mode off, for a way out of the program that closes
// nothing itself (the lock goes with the process).  Async-signal-safe.
void ReleaseExclusiveMode(int fd);
// Why a port is refused that another program holds; an open that fails with
// EBUSY (the holder's exclusive mode) says the same.
extern const char kPortInUse[];

}  // namespace dz
