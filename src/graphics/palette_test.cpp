/*
 * Paints the 16 colours and holds them on screen until a key is pressed; graphics must be open
 * before the drawing, which places the prompt by the MaxX and MaxY that OpenGraphics sets.
 */
#include "graphics/palette_test.h"

#include "graphics/graphics_startup.h"
#include "surface/graphics_library.h"

namespace dz {

void DrawPromptAndColourStrip(Program& p) {
  GraphicsLibrary& g = *p.svc.graphics;
  g.SetColor(15);
  g.SetTextStyle(0, 0, 1);
  // The differences are formed in 16 bits, as the screen's size is kept.
  const auto x = static_cast<int16_t>(static_cast<uint16_t>(p.graphics.MaxX - 105));
  const auto y = static_cast<int16_t>(static_cast<uint16_t>(p.graphics.MaxY - 8));
  g.OutTextXY(x, y, "Press any key");
  for (int16_t row = 0; row <= 15; ++row) {
    for (int16_t c = 0; c <= 15; ++c) {
      // Colour c fills columns c * 16 to c * 16 + 15, so colour 15 ends at 255.
      for (int16_t k = 0; k <= 15; ++k) g.PutPixel(static_cast<int16_t>(c * 16 + k), row, c);
    }
  }
}

Key ShowPaletteTest(Program& p) {
  if (!OpenGraphics(p)) return {};
  DrawPromptAndColourStrip(p);
  const Key closing = WaitGraphicsKey(p);
  CloseGraphics(p);
  return closing;
}

}  // namespace dz
