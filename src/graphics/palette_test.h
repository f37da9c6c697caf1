// The palette test screen, and the colour strip with the "Press any key"
// prompt that it shares with the dose diagram.
#pragma once
#include <cstdint>
#include <string>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// Shows the 16 colours until a key is pressed, and returns that key as read
// (no key after a failed graphics open, which ends the program).
Key ShowPaletteTest(Program& p);

// On open graphics: "Press any key" in white at the bottom right and the
// strip of the 16 colours, 16 pixels each, across the top-left corner.
void DrawPromptAndColourStrip(Program& p);

}  // namespace dz
