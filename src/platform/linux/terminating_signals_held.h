// Holds back the signals that end the program (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) for a short step that must not be cut in two, such as creating a
// temporary file and recording it for the signal handler; they are delivered
// when the step is over.
#pragma once
#include <signal.h>

namespace dz {

class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~TerminatingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace dz
