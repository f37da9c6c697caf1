// ReportFile: the one text output channel of the report writers.  "CON" is the
// screen, "LPT1"/"LPT2" the printers of the settings (a device or file path, or
// "|command" piped into a print command), anything else a file.
// A file is saved whole or not at all (AtomicFileWriter), so a failure never
// destroys the file that stood there before.  Every failure is reported on the
// console in words; the machine's side of every target is in TextOutputs.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/text_outputs.h"

namespace dz {

struct Settings;

// A step around the moment a finished file takes its name, armed by the
// writer that knows what the file standing there holds (the backup of an
// older dated file).  It runs only when the whole new file is written.
class ReplaceStep {
 public:
  virtual ~ReplaceStep() = default;
  // Just before the new file takes the name.  False fails the save with
  // "<what>: <reason>": the new file goes, the older one stays as it was.
  virtual bool Before(std::string& what, std::string& reason) = 0;
  // After the new file took the name (`replaced`) or failed to; true when,
  // after a failure, it put the older file back under the name.
  virtual bool After(bool replaced) = 0;
};

class TextChannel {
 public:
  TextChannel(Console& console, const Settings& settings, TextOutputs& outputs);
  ~TextChannel();
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Opens on a name.  On failure the name and the system's reason are written
  // on the console and false returned; writes are then dropped, Close returns
  // false and nothing on disk has changed.
  bool Open(std::string_view name);
  // After a failure these drop the text: the writer may go on calling them,
  // but should test Failed() and stop.
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // The writer's own data turned out incomplete (an instrument reply that
  // never came): the channel fails as after a write error, with `reason`.
  // The text not yet out is dropped, a file is not put in place (an older one
  // stays), a print command is stopped before it prints.  Nothing on "CON".
  void Abandon(const std::string& reason);
  // Finishes the channel; true when everything written reached its place (a
  // file renamed over its final name, a print command ended with status 0).
  // A failure is written on the console with the name and the reason; a file
  // that failed leaves its temporary copy removed and any older file intact.
  bool Close();
  // Arms `step` for the file this channel has open; dropped unused when the
  // save fails before its end, or when the channel is not a file.
  void BeforeReplace(std::unique_ptr<ReplaceStep> step);
  // The text written from now on is also appended to `*copy` (null: no
  // more), so that a writer has the very bytes it saved without reading the
  // file back.  Open ends the copy.
  void CopyInto(std::string* copy) { copy_ = copy; }

  bool IsOpen() const;
  bool Failed() const;  // a write or the open failed since Open
  bool IsConsole() const;
  const std::string& Name() const { return name_; }
  // After a failed Open or Close: whether a file of the channel's name stood
  // there and stays as it was (false for a new name, a printer, a device).
  bool OlderFileStayed() const { return olderFileStayed_; }

  // How long a printer device or print command may take no text, or a print
  // command may take to finish after the end of the text, before the channel
  // counts as failed (so a stuck printer never hangs the program).
  void SetStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }

  struct Sink;

 private:
  bool OpenFile(const std::string& path);
  bool OpenDevice(const std::string& path);
  bool OpenCommand(const std::string& command);
  void Flush();
  void FinishFile();
  void FinishCommand();
  void ShowCommandOutput(const CommandEnd& end);
  // Marks the channel failed and reports the first failure (a print
  // command's is held back until its exit status is known).
  void Fail(const std::string& what, const std::string& reason);
  void Report(const std::string& what, const std::string& reason);
  void ReportOutcome();

  Console& console_;
  const Settings& settings_;
  TextOutputs& outputs_;
  std::string name_;
  std::unique_ptr<Sink> sink_;
  bool failed_ = false;
  bool reported_ = false;
  bool olderFileStayed_ = false;
  int stallTimeoutMs_ = 30000;
  std::string* copy_ = nullptr;
};

}  // namespace dz
