// Test support for the graphics screens: a presenter that keeps every
// picture it is shown and takes its key from the fake keyboard, and a
// TestProgram wired to a graphics library that uses it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "surface/graphics_library.h"

namespace dz::test {

class RecordingPresenter : public GraphicsPresenter {
 public:
  uint8_t ShowAndWaitKey(const Framebuffer& screen, const std::string& pictureName,
                         Keyboard& terminal) override {
    shown.push_back(screen);
    names.push_back(pictureName);
    return terminal.WaitKey();
  }
  void Hide() override { ++hides; }

  std::vector<Framebuffer> shown;
  std::vector<std::string> names;
  int hides = 0;
};

// The code the program was last ended with in this test (-1: not ended).
inline int& LastExitCode() {
  static int code = -1;
  return code;
}

struct GraphicsFixture : ::testing::Test {
  GraphicsFixture() {
    auto owned = std::make_unique<RecordingPresenter>();
    presenter = owned.get();
    library = std::make_unique<GraphicsLibrary>(std::move(owned));
    t->svc.graphics = library.get();
    LastExitCode() = -1;
    t->svc.endProgram = [](int code) { LastExitCode() = code; };
  }

  // The picture of the last graphics screen, as it was shown.
  const Framebuffer& Picture() const { return presenter->shown.back(); }

  // Counts the pixels of `colour` inside the rectangle [x0, x1] x [y0, y1].
  int CountColour(uint8_t colour, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
                  int y1 = 1 << 20) const {
    const Framebuffer& f = Picture();
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(f.height - 1, y1); ++y) {
      for (int x = std::max(0, x0); x <= std::min(f.width - 1, x1); ++x) n += f.At(x, y) == colour;
    }
    return n;
  }

  TestProgram t;
  RecordingPresenter* presenter = nullptr;
  std::unique_ptr<GraphicsLibrary> library;
};

}  // namespace dz::test
