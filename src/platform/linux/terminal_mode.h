// Raw mode for the operator's terminal and the way back to the mode found.
#pragma once
#include <termios.h>

namespace dz {

// Switches fd to raw input (no echo, no line editing, Ctrl-C still a signal).
// Returns false (and changes nothing) when fd is no terminal.
bool EnterRawMode(int fd, termios* saved);
// Async-signal-safe: puts the saved mode back.
void RestoreMode(int fd, const termios& saved);

}  // namespace dz
