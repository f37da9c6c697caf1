#include "platform/text_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/settings.h"

namespace dz {
namespace {

constexpr size_t kFlushAt = 64 * 1024;
constexpr int kErrorAttribute = 140;
constexpr int kAfterErrorAttribute = 14;
constexpr size_t kCommandOutputShown = 4096;

enum class SinkKind { Console, File, Device, Command };

std::string Reason(int err) {
  return std::strerror(err);
}

std::string Duration(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Blocks SIGPIPE and SIGXFSZ while a write runs, so that a print command that
// ends before it has read the text, or a file size limit, comes back as an
// error status (EPIPE, EFBIG) instead of ending the program.  A signal that
// the guarded write raised is taken back before the mask is restored.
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

// Waits until fd takes more bytes or `timeoutMs` passes; false on time-out.
bool WaitWritable(int fd, int timeoutMs) {
  pollfd pfd{fd, POLLOUT, 0};
  for (;;) {
    const int r = poll(&pfd, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r != 0;  // an error or POLLERR shows on the next write
  }
}

void SplitPath(const std::string& path, std::string& dir, std::string& base) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    base = path;
  } else {
    dir = path.substr(0, slash + 1);
    base = path.substr(slash + 1);
  }
}

}  // namespace

struct TextChannel::Sink {
  SinkKind kind = SinkKind::Console;
  std::string label;  // the name in messages: "IZLAZ.TXT", "LPT1 (|lp)"
  int fd = -1;
  std::string buffer;
  // File: the temporary copy and the name it becomes.
  std::string finalPath;
  std::string tempPath;
  bool olderFileExists = false;
  // Command: the print command, where its output went, and the first failure
  // while feeding it (reported with its exit status at the close).
  pid_t child = -1;
  FILE* output = nullptr;
  std::string pendingFailure;
  bool stalled = false;  // it took no text for the stall time: not waited for again
};

TextChannel::TextChannel(Console& console, const Settings& settings)
    : console_(console), settings_(settings) {}

TextChannel::~TextChannel() {
  // A channel left open was not finished by its writer: nothing of it counts.
  if (!sink_) return;
  if (sink_->fd >= 0) {
    if (sink_->kind == SinkKind::Command && sink_->child > 0) kill(sink_->child, SIGKILL);
    close(sink_->fd);
  }
  if (!sink_->tempPath.empty()) unlink(sink_->tempPath.c_str());
  if (sink_->child > 0) waitpid(sink_->child, nullptr, 0);
  if (sink_->output) std::fclose(sink_->output);
}

bool TextChannel::Open(std::string_view name) {
  if (sink_) Close();
  name_ = std::string(name);
  failed_ = false;
  reported_ = false;
  sink_ = std::make_unique<Sink>();
  sink_->label = name_;
  if (name_ == "CON") return true;

  if (name_ == "LPT1" || name_ == "LPT2") {
    const std::string& target = name_ == "LPT1" ? settings_.lpt1 : settings_.lpt2;
    sink_->label = name_ + " (" + target + ")";
    bool opened = false;
    if (target.empty() || target == "|") {
      sink_->kind = SinkKind::Device;
      Fail("pisac " + sink_->label + " nije podesen",
           "postavite DOZIMETAR_" + name_ + " na uredjaj, datoteku ili |naredbu");
    } else if (target[0] == '|') {
      opened = OpenCommand(target.substr(1));
    } else {
      struct stat st {};
      const bool special = stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
      opened = special ? OpenDevice(target) : OpenFile(target);
    }
    if (!opened) {
      ReportOutcome();
      sink_.reset();
    }
    return opened;
  }

  if (!OpenFile(name_)) {
    ReportOutcome();
    sink_.reset();
    return false;
  }
  return true;
}

// A regular file: created under a temporary name in the same directory, so the
// rename at the close replaces the old file in one step.
bool TextChannel::OpenFile(const std::string& path) {
  sink_->kind = SinkKind::File;
  sink_->finalPath = path;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Fail("datoteka " + sink_->label + " se ne moze otvoriti", Reason(EISDIR));
      return false;
    }
    sink_->olderFileExists = true;
  }
  std::string dir, base;
  SplitPath(path, dir, base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp =
        dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      sink_->fd = fd;
      sink_->tempPath = temp;
      return true;
    }
    if (errno != EEXIST) break;
  }
  Fail("datoteka " + sink_->label + " se ne moze otvoriti", Reason(errno));
  return false;
}

// A printer device, a pipe or another special file: written directly.  It is
// opened without waiting, so a FIFO nobody reads fails at once instead of hanging.
bool TextChannel::OpenDevice(const std::string& path) {
  sink_->kind = SinkKind::Device;
  sink_->fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (sink_->fd < 0) {
    Fail("pisac " + sink_->label + " se ne moze otvoriti", Reason(errno));
    return false;
  }
  return true;
}

// A print command run with /bin/sh -c, reading the text on its standard input.
// What it prints is kept aside and shown when it has finished.
bool TextChannel::OpenCommand(const std::string& command) {
  sink_->kind = SinkKind::Command;
  const std::string what = "naredba ispisa " + sink_->label + " se ne moze pokrenuti";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Fail(what, Reason(errno));
    return false;
  }
  sink_->output = std::tmpfile();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  if (sink_->output) {
    posix_spawn_file_actions_adddup2(&actions, fileno(sink_->output), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(sink_->output), 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string shell = "/bin/sh", dashC = "-c", text = command;
  char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (err != 0) {
    close(fds[1]);
    if (sink_->output) std::fclose(sink_->output);
    sink_->output = nullptr;
    Fail(what, Reason(err));
    return false;
  }
  sink_->child = pid;
  sink_->fd = fds[1];
  fcntl(sink_->fd, F_SETFL, fcntl(sink_->fd, F_GETFL) | O_NONBLOCK);
  return true;
}

void TextChannel::Write(std::string_view text) {
  if (!sink_ || failed_) return;
  if (sink_->kind == SinkKind::Console) {
    console_.Write(text);
    return;
  }
  sink_->buffer.append(text);
  if (sink_->buffer.size() >= kFlushAt) Flush();
}

void TextChannel::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextChannel::Abandon(const std::string& reason) {
  if (!sink_ || sink_->kind == SinkKind::Console || failed_) return;
  Sink& s = *sink_;
  s.buffer.clear();
  if (s.kind == SinkKind::Command && s.child > 0) {
    kill(s.child, SIGKILL);
    s.stalled = true;  // not waited for at the close, and the reason below is reported
  }
  Fail(s.kind == SinkKind::File ? "pisanje datoteke " + s.label + " nije uspjelo"
                                : "ispis na " + s.label + " nije uspio",
       reason);
}

void TextChannel::Flush() {
  Sink& s = *sink_;
  if (failed_ || s.buffer.empty()) return;
  const bool file = s.kind == SinkKind::File;
  const std::string what = file ? "pisanje datoteke " + s.label + " nije uspjelo"
                                : "ispis na " + s.label + " nije uspio";
  WriteSignalGuard guard;
  size_t done = 0;
  while (done < s.buffer.size()) {
    const ssize_t n = write(s.fd, s.buffer.data() + done, s.buffer.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitWritable(s.fd, stallTimeoutMs_)) continue;
      s.stalled = true;
      Fail(what, "ne prima tekst vec " + Duration(stallTimeoutMs_));
      break;
    }
    const int err = n < 0 ? errno : ENOSPC;  // a write of 0 bytes: nothing more fits
    Fail(what,
         err == EPIPE ? "naredba je prestala primati tekst (" + Reason(err) + ")" : Reason(err));
    break;
  }
  s.buffer.clear();
}

bool TextChannel::Close() {
  if (!sink_) return !failed_;
  if (sink_->kind != SinkKind::Console) {
    Flush();
    switch (sink_->kind) {
      case SinkKind::File:
        FinishFile();
        break;
      case SinkKind::Device:
        if (close(sink_->fd) != 0 && !failed_)
          Fail("ispis na " + sink_->label + " nije uspio", Reason(errno));
        sink_->fd = -1;
        break;
      case SinkKind::Command:
        FinishCommand();
        break;
      case SinkKind::Console:
        break;
    }
    if (failed_) ReportOutcome();
  }
  sink_.reset();
  return !failed_;
}

// The file is forced to the disk before the rename, so what replaces the old
// file is complete even after a power cut.
bool TextChannel::FinishFile() {
  Sink& s = *sink_;
  const std::string what = "zatvaranje datoteke " + s.label + " nije uspjelo";
  if (!failed_ && fsync(s.fd) != 0) Fail(what, Reason(errno));
  if (close(s.fd) != 0 && !failed_) Fail(what, Reason(errno));
  s.fd = -1;
  if (!failed_ && rename(s.tempPath.c_str(), s.finalPath.c_str()) != 0) Fail(what, Reason(errno));
  if (failed_) unlink(s.tempPath.c_str());
  s.tempPath.clear();
  return !failed_;
}

// The end of the text is the end of the command's input; then its exit status
// decides.  A command that does not finish in time is stopped and counts as failed.
bool TextChannel::FinishCommand() {
  Sink& s = *sink_;
  close(s.fd);
  s.fd = -1;
  const std::string what = "ispis na " + s.label + " nije uspio";
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(stallTimeoutMs_);
  bool finished = false, timedOut = false;
  if (s.stalled) kill(s.child, SIGKILL);
  while (!finished) {
    const pid_t r = waitpid(s.child, &status, WNOHANG);
    if (r == s.child) {
      finished = true;
    } else if (r < 0 && errno != EINTR) {
      const int err = errno;
      s.child = -1;
      ShowCommandOutput();
      failed_ = true;
      Report(what, "status naredbe se ne moze doznati (" + Reason(err) + ")");
      return false;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      kill(s.child, SIGKILL);
      waitpid(s.child, &status, 0);
      finished = timedOut = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  s.child = -1;
  ShowCommandOutput();
  std::string failure;
  if (s.stalled) {
    failure = s.pendingFailure;
  } else if (timedOut) {
    failure = "naredba nije zavrsila u " + Duration(stallTimeoutMs_) + " i prekinuta je";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    failure = "naredba je zavrsila sa statusom " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    failure = "naredba je prekinuta signalom " + std::to_string(WTERMSIG(status)) + " (" +
              strsignal(WTERMSIG(status)) + ")";
  } else if (!s.pendingFailure.empty()) {
    failure = s.pendingFailure;
  }
  if (failure.empty() && !failed_) return true;
  failed_ = true;
  Report(what, failure.empty() ? "naredba nije primila sav tekst" : failure);
  return false;
}

// What the print command printed ("request id is ..." or its error), shown
// line by line on the console, control bytes replaced.
void TextChannel::ShowCommandOutput() {
  Sink& s = *sink_;
  if (!s.output) return;
  std::rewind(s.output);
  std::string text(kCommandOutputShown, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), s.output));
  const bool more = std::fgetc(s.output) != EOF;
  std::fclose(s.output);
  s.output = nullptr;
  size_t start = 0;
  console_.SetTextAttribute(7);
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) c = '?';
    }
    if (!line.empty()) console_.WriteLine("  " + line);
  }
  if (more) console_.WriteLine("  ...");
}

bool TextChannel::IsOpen() const {
  return sink_ != nullptr;
}
bool TextChannel::Failed() const {
  return failed_;
}
bool TextChannel::IsConsole() const {
  return sink_ && sink_->kind == SinkKind::Console;
}

void TextChannel::Fail(const std::string& what, const std::string& reason) {
  if (failed_) return;  // the first failure is the one that counts
  failed_ = true;
  if (sink_ && sink_->kind == SinkKind::Command && sink_->child > 0) {
    // Reported with the command's exit status once it has finished.
    sink_->pendingFailure = reason;
    return;
  }
  Report(what, reason);
}

void TextChannel::Report(const std::string& what, const std::string& reason) {
  if (reported_) return;
  reported_ = true;
  console_.SetTextAttribute(kErrorAttribute);
  console_.WriteLine("  Greska: " + what + ": " + reason);
  console_.SetTextAttribute(kAfterErrorAttribute);
}

// The consequence, in one line after the error: what was not written and
// whether an older file of that name still stands.
void TextChannel::ReportOutcome() {
  if (!sink_) return;
  const bool printer = name_ == "LPT1" || name_ == "LPT2";
  std::string line = printer ? "  Ispis na " + name_ + " nije obavljen."
                             : "  Datoteka " + name_ + " nije zapisana.";
  if (sink_->kind == SinkKind::File && sink_->olderFileExists)
    line += " Prijasnja datoteka tog imena ostaje nepromijenjena.";
  console_.SetTextAttribute(kErrorAttribute);
  console_.WriteLine(line);
  console_.SetTextAttribute(kAfterErrorAttribute);
}

}  // namespace dz
