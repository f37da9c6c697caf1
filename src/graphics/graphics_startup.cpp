#include "graphics/graphics_startup.h"

#include "reports/file_naming.h"
#include "surface/graphics_library.h"
#include "text/format.h"

namespace dz {

void InstallGraphicsDriver(Program& p) {
  GraphicsLibrary* g = p.svc.graphics;
  if (!g) {
    p.console().WriteLine("no driver");
    return;
  }
  p.graphics.GraphDriver = g->InstallUserDriver("SVGA16");
  if (g->RegisterBGIdriver(Svga16DriverImage()) < 0) p.console().WriteLine("no driver");
}

bool OpenGraphics(Program& p) {
  GraphicsLibrary* g = p.svc.graphics;
  GraphicsState& gs = p.graphics;
  int16_t result = gr::kNotDetected;
  if (g) {
    g->InitGraph(gs.GraphDriver, gs.GraphMode, "");
    result = g->GraphResult();
  } else {
    gs.GraphDriver = gr::kNotDetected;  // as a library without a display would leave it
  }
  if (result != gr::kOk) {
    if (g) g->CloseGraph();
    p.console().WriteLine("Graph Driver:" + FormatInt(gs.GraphDriver) +
                          " Graph Mode:" + FormatInt(gs.GraphMode) + " not supported");
    if (p.svc.endProgram) p.svc.endProgram(1);
    return false;
  }
  gs.GraphMode = g->GetGraphMode();
  g->SetGraphMode(p.shell.ResolutionMode);
  (void)g->GraphResult();  // a failed switch leaves the opened mode, which is drawn in
  gs.MaxX = static_cast<uint16_t>(g->GetMaxX());
  gs.MaxY = static_cast<uint16_t>(g->GetMaxY());
  return true;
}

Key WaitGraphicsKey(Program& p) {
  GraphicsLibrary* g = p.svc.graphics;
  const uint8_t key =
      g ? g->WaitKey(p.svc.keyboard, MakeFileName(p, ".PNG")) : p.svc.keyboard.WaitKey();
  // An arrow or function key closes the screen as one key: its scan code is
  // taken too, or the menu would run it as a command of its own (Up is 'H').
  if (key == 0) return {p.svc.keyboard.WaitKey(), true};
  return {key, false};
}

void CloseGraphics(Program& p) {
  if (p.svc.graphics) p.svc.graphics->CloseGraph();
}

}  // namespace dz
