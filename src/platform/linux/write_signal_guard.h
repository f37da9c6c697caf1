// Blocks SIGPIPE and SIGXFSZ while a write runs, so that a print command that
// ends before it has read the text, or a file size limit, comes back as an
// error status (EPIPE, EFBIG) instead of ending the program.
#pragma once
#include <signal.h>

#include <ctime>

namespace dz {

// A signal that the guarded write raised is taken back before the mask is
// restored.
class WriteSignalGuard {
 public:
  WriteSignalGuard() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    sigaddset(&set_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    sigpending(&before_);
  }
  ~WriteSignalGuard() {
    sigset_t now;
    sigpending(&now);
    for (int s : {SIGPIPE, SIGXFSZ}) {
      if (sigismember(&now, s) && !sigismember(&before_, s)) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, s);
        const timespec zero{0, 0};
        sigtimedwait(&one, nullptr, &zero);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  WriteSignalGuard(const WriteSignalGuard&) = delete;
  WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

 private:
  sigset_t set_, old_, before_;
};

}  // namespace dz
