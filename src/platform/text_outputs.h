// Where the text channel's bytes go on this machine: files (saved atomically),
// printer devices and print commands.  The channel decides what a name means
// and what every failure is called; these do the operating system's part.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "output/atomic_file.h"
#include "output/older_files.h"

namespace dz {

// What became of bytes handed to a printer device or a print command.
struct OutputWrite {
  enum class Result { Written, Failed, Stalled, ReaderGone };
  Result result = Result::Written;
  std::string reason;  // the system's words, for Failed and ReaderGone
};

class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  // Hands over all of `bytes`, waiting at most `stallMs` whenever the output
  // takes nothing.  After anything but Written the output takes no more.
  virtual OutputWrite Write(std::string_view bytes, int stallMs) = 0;
};

// A printer device, FIFO or other special file, written directly.
class PrinterDevice : public PrinterOutput {
 public:
  // Closes it; empty, or the system's reason when the close failed.
  virtual std::string Close() = 0;
};

// How a print command ended, and what it printed meanwhile.
struct CommandEnd {
  enum class How { Exited, Signalled, TimedOut, Unknown };
  How how = How::Exited;
  int number = 0;          // the exit status, or the signal
  std::string reason;      // the signal's name, or why the end is not known
  std::string output;      // what it printed on its output and errors, at most 4 KB
  bool outputCut = false;  // it printed more than that
};

// A print command reading the text on its standard input.  Destroying it
// before it has finished kills it and waits for it.
class PrintCommand : public PrinterOutput {
 public:
  // Stops it at once: what it has not printed yet is never printed.
  virtual void Kill() = 0;
  // Ends its input and waits at most `timeoutMs` for it to end; one still
  // running then is killed (How::TimedOut).
  virtual CommandEnd Finish(int timeoutMs) = 0;
};

class TextOutputs {
 public:
  virtual ~TextOutputs() = default;
  virtual AtomicFileWriter& Files() = 0;
  // The files a dated save replaces, to keep one of another dosimeter.
  virtual OlderFiles& Older() = 0;
  // True when `path` exists and is not a regular file (a device, a FIFO).
  virtual bool IsSpecialFile(const std::string& path) = 0;
  // Null with the system's reason when the device cannot be opened; a FIFO
  // that nobody reads fails at once.
  virtual std::unique_ptr<PrinterDevice> OpenDevice(const std::string& path,
                                                    std::string& reason) = 0;
  // Runs `command` with the shell.  Null with the system's reason when it
  // cannot be started.
  virtual std::unique_ptr<PrintCommand> StartCommand(const std::string& command,
                                                     std::string& reason) = 0;
};

}  // namespace dz
