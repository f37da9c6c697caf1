/*
 * Turns one signal from the descriptor into a decision to end serving or go on, collecting the
 * child so that no zombie stays behind.
 */
#include "serve_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::sim {

bool TakeSignal(int signalFd, pid_t child, int& exitCode) {
  signalfd_siginfo info{};
  if (::read(signalFd, &info, sizeof info) != sizeof info) return false;
  if (info.ssi_signo == SIGCHLD) {
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, WNOHANG) != child) return false;
    // A child ended by SIGKILL (9) gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  if (child > 0) {
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  exitCode = 0;
  return true;
}

}  // namespace dz::sim
