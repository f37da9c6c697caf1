// The simulator's stop signals (SIGTERM, SIGINT, SIGHUP) and the end of the
// program it runs (SIGCHLD), read from a signalfd rather than in a handler.
#pragma once
#include <sys/types.h>

namespace dz::sim {

// Reads one signal from `signalFd` (non-blocking).  Returns true when serving
// ends, with `exitCode` set: the program's own code (128 + the signal that
// ended it) when it ended, 0 after a stop signal, which first stops the
// program (SIGTERM) and waits for it.  False for nothing to read or a SIGCHLD
// of anything but the program.
bool TakeSignal(int signalFd, pid_t child, int& exitCode);

}  // namespace dz::sim
