// A read-out with no operator against the in-process instrument: the line
// whose silence ends a wait, fake console, clock, tone and files, and the
// operator's link lines on the console.  A failed receive attempt costs one
// receive time-out of the fake clock, so a silent line ends a wait at once.
#pragma once
#include "program.h"
#include "service/link_lines.h"
#include "station/unattended_line.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz::test {

struct UnattendedRig {
  static constexpr int kAttemptMs = 50;

  SimPort port;
  FakeConsole console;
  FakeClock clock;
  FakeTone tone;
  FakeTextOutputs outputs;
  Settings settings;
  UnattendedLine line{port, nullptr, clock};
  Program p{
      Services{line, console, line, clock, tone, outputs, nullptr, settings, nullptr, 0, nullptr}};
  OperatorLinkLines lines{p};

  UnattendedRig() {
    port.onIdle = [this] { clock.elapsedMs += kAttemptMs; };
    p.svc.linkEvents = &lines;
    p.link.SafeModeAllowed = false;
  }
};

}  // namespace dz::test
