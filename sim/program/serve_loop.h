// Serving the simulated instrument on its pseudo-terminal: moves bytes
// between the device and the model (paced like the real line if asked), lets
// the instrument's time run with the wall clock, puts the chosen faults on the
// line and saves the state after every change.
#pragma once
#include <sys/types.h>

#include <string>

#include "byte_log.h"
#include "model/instrument.h"
#include "model/line_faults.h"
#include "pty_device.h"

namespace dz::sim {

struct ServeSettings {
  bool lineRate = false;
  std::string statePath;  // empty: nothing saved
  std::string linkPath;   // empty: no link
  int signalFd = -1;      // signalfd for SIGTERM, SIGINT, SIGHUP, SIGCHLD
  pid_t child = -1;       // a program run against the instrument, or -1
};

// Serves until a stop signal arrives or the child ends.  Returns the exit
// code: 0 after a signal, the child's code when it ended, 1 when the device
// could not be brought back after a hang-up.  Save failures are reported on
// standard error and retried at the next change.
int Serve(Instrument& instrument, PtyDevice& device, LineFaults& faults, ByteLog& log,
          const ServeSettings& settings);

// Saves the instrument with the present wall-clock time; reports a failure on
// standard error and returns false.
bool SaveInstrument(const Instrument& instrument, const std::string& path);

}  // namespace dz::sim
