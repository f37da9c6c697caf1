#include "fakes.h"

#include <gtest/gtest.h>

namespace dz::test {

uint8_t FakeKeyboard::WaitKey() {
  if (keys.empty()) {
    if (onEmpty) return onEmpty();
    ADD_FAILURE() << "WaitKey with no key typed";
    return 27;
  }
  const uint8_t k = keys.front();
  keys.pop_front();
  return k;
}

namespace {
// The fakes' endProgram: records nothing (tests that need the code install their own).
void NoEnd(int) {}
}  // namespace

TestProgram::TestProgram(PortService* otherPort)
    : program(Services{otherPort ? *otherPort : scripted, console, keyboard, clock, tone, outputs,
                       nullptr, settings, &NoEnd, 0, nullptr}) {
  program.svc.linkEvents = &linkLines;
}

}  // namespace dz::test
