// The dose diagram of the downloaded event log.
#pragma once
#include <cstdint>
#include <string>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// Draws the diagram and waits for the key that closes it, which comes back
// (no key when graphics could not be opened).
Key ShowDoseDiagram(Program& p);

}  // namespace dz
