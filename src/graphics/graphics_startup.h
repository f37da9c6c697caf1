// Graphics start-up: the driver installed once, graphics opened per screen,
// and the wait for the key that ends a graphics screen before it closes.
#pragma once
#include <cstdint>
#include <string>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// Installs and registers the SVGA16 driver; a driver that cannot be used is
// reported with "no driver" and the program goes on.
void InstallGraphicsDriver(Program& p);
// Opens graphics in ResolutionMode and sets MaxX and MaxY.  On failure the
// "Graph Driver:" line is written, the program is ended with exit code 1, and
// (where ending returns, as in tests) false comes back with graphics closed.
bool OpenGraphics(Program& p);
// Shows the finished screen and returns the key that ends it, as read (not
// upper-cased).  An extended key is taken whole and returned as one.
Key WaitGraphicsKey(Program& p);
// Back to the text screen.
void CloseGraphics(Program& p);

}  // namespace dz
