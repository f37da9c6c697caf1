/*
 * Sends text to printer devices and to shell commands, both through non-blocking descriptors and
 * one shared write loop that tells a stall, a vanished reader and other failures apart.
 * StartCommand ties a child's input to a pipe and its output to a temporary file, then hands pid,
 * pipe and file to an object that owns them. The caller writes first and calls Finish last, which
 * closes the pipe, waits for the child and collects what it printed.
 */
#include "platform/linux/posix_text_outputs.h"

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

#include "platform/linux/write_signal_guard.h"

namespace dz {
namespace {

constexpr size_t kCommandOutputKept = 4096;

std::string Reason(int err) {
  return std::strerror(err);
}

// Waits until fd takes more bytes or `timeoutMs` passes; false on time-out.
bool WaitWritable(int fd, int timeoutMs) {
  // Zero from poll is the only result that means time-out.
  pollfd pfd{fd, POLLOUT, 0};
  for (;;) {
    const int r = poll(&pfd, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r != 0;  // an error or POLLERR shows on the next write
  }
}

// Writes all of `bytes` to a non-blocking descriptor.
OutputWrite WriteAll(int fd, std::string_view bytes, int stallMs) {
  // Writing to a pipe without a reader also raises SIGPIPE, whose default action ends the process
  // before EPIPE could be reported.
  WriteSignalGuard guard;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The limit applies to each wait, not to the whole text: with stallMs 5000, an output that
      // takes a few bytes every 4 seconds never counts as stalled.
      if (WaitWritable(fd, stallMs)) continue;
      return {OutputWrite::Result::Stalled, {}};
    }
    const int err = n < 0 ? errno : ENOSPC;  // a write of 0 bytes: nothing more fits
    return {err == EPIPE ? OutputWrite::Result::ReaderGone : OutputWrite::Result::Failed,
            Reason(err)};
  }
  return {};
}

// Owns the descriptor; -1 means Close has already given it up, so the destructor does not close a
// number that may since belong to another file.
class PosixPrinterDevice : public PrinterDevice {
 public:
  explicit PosixPrinterDevice(int fd) : fd_(fd) {}
  ~PosixPrinterDevice() override {
    if (fd_ >= 0) close(fd_);
  }
  OutputWrite Write(std::string_view bytes, int stallMs) override {
    return WriteAll(fd_, bytes, stallMs);
  }
  std::string Close() override {
    const int r = close(fd_);
    fd_ = -1;
    return r == 0 ? std::string() : Reason(errno);
  }

 private:
  int fd_;
};

// Owns the child, the pipe's write end and the output file. A positive child_ means the process
// has not been waited for yet, so its pid still belongs to it and may be signalled.
class PosixPrintCommand : public PrintCommand {
 public:
  PosixPrintCommand(pid_t child, int input, FILE* output)
      : child_(child), input_(input), output_(output) {}
  ~PosixPrintCommand() override {
    if (input_ >= 0) close(input_);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie.
      waitpid(child_, nullptr, 0);
    }
    if (output_) std::fclose(output_);
  }
  OutputWrite Write(std::string_view bytes, int stallMs) override {
    return WriteAll(input_, bytes, stallMs);
  }
  void Kill() override {
    if (child_ > 0) kill(child_, SIGKILL);
  }
  CommandEnd Finish(int timeoutMs) override {
    // Closing the pipe is what gives the command end of file; one that reads to the end of its
    // input would otherwise run until the time-out.
    close(input_);
    input_ = -1;
    CommandEnd end;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // waitpid has no time limit of its own, so the child is polled every 5 ms until the
      // deadline.
      const pid_t r = waitpid(child_, &status, WNOHANG);
      if (r == child_) break;
      if (r < 0 && errno != EINTR) {
        end.how = CommandEnd::How::Unknown;
        end.reason = Reason(errno);
        child_ = -1;
        TakeOutput(end);
        return end;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
        end.how = CommandEnd::How::TimedOut;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The child has been waited for and the system may reuse its pid, so neither Kill nor the
    // destructor may signal it any more.
    child_ = -1;
    // After a time-out, status may only show the SIGKILL sent above, so it is not read as the
    // command's own end.
    if (end.how != CommandEnd::How::TimedOut) {
      if (WIFSIGNALED(status)) {
        end.how = CommandEnd::How::Signalled;
        end.number = WTERMSIG(status);
        end.reason = strsignal(end.number);
      } else {
        end.number = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
      }
    }
    TakeOutput(end);
    return end;
  }

 private:
  void TakeOutput(CommandEnd& end) {
    if (!output_) return;
    // The child wrote through a duplicate of this descriptor, which shares its file position, so
    // reading has to go back to the start.
    std::rewind(output_);
    end.output.resize(kCommandOutputKept);
    end.output.resize(std::fread(end.output.data(), 1, end.output.size(), output_));
    // One more byte tells whether anything was left: 5000 bytes printed give 4096 kept and a cut,
    // exactly 4096 give no cut.
    end.outputCut = std::fgetc(output_) != EOF;
    std::fclose(output_);
    output_ = nullptr;
  }

  pid_t child_;
  int input_;
  FILE* output_;  // what it prints, kept aside to be shown when it has finished
};

}  // namespace

// The check and the rename are one step in the kernel, so no file can appear at the target between
// them.
bool PosixRenameNoReplace(const std::string& from, const std::string& to, std::string& reason) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

// stat follows symbolic links, so a link to a device counts as special, and so does a directory; a
// path that cannot be examined does not.
bool PosixTextOutputs::IsSpecialFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Opened without waiting, so a FIFO nobody reads fails at once instead of hanging.
std::unique_ptr<PrinterDevice> PosixTextOutputs::OpenDevice(const std::string& path,
                                                            std::string& reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = Reason(errno);
    return nullptr;
  }
  return std::make_unique<PosixPrinterDevice>(fd);
}

std::unique_ptr<PrintCommand> PosixTextOutputs::StartCommand(const std::string& command,
                                                             std::string& reason) {
  int fds[2];
  // Close-on-exec keeps the write end out of the command, which would otherwise hold its own input
  // open and never see end of file. The copies made by dup2 lose the flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    reason = Reason(errno);
    return nullptr;
  }
  // Without a temporary file the command still runs, with its output discarded.
  FILE* output = std::tmpfile();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, fileno(output), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(output), 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The command starts with the signals as a shell expects them, whatever
  // this program blocks or ignores.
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
  // posix_spawn returns the error number instead of setting errno.
  const int err = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // With the read end still open here, this process would count as a reader and a finished command
  // would never show as EPIPE.
  close(fds[0]);
  if (err != 0) {
    close(fds[1]);
    if (output) std::fclose(output);
    reason = Reason(err);
    return nullptr;
  }
  // WriteAll relies on EAGAIN to notice a full pipe. The flag affects this end alone, so the
  // command's input still blocks as usual.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  return std::make_unique<PosixPrintCommand>(pid, fds[1], output);
}

}  // namespace dz
