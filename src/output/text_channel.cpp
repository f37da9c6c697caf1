#include "output/text_channel.h"

#include "output/file_messages.h"
#include "output/output_texts.h"
#include "settings/settings.h"

namespace dz {
namespace {

constexpr size_t kFlushAt = 64 * 1024;

enum class SinkKind { Console, File, Device, Command };

std::string Duration(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

struct TextChannel::Sink {
  SinkKind kind = SinkKind::Console;
  std::string label;  // the name in messages: "IZLAZ.TXT", "LPT1 (|lp)"
  std::string buffer;
  // File: the save in progress, and whether a file of that name stands.
  std::unique_ptr<AtomicFile> file;
  bool olderFileExists = false;
  std::unique_ptr<ReplaceStep> replaceStep;
  std::unique_ptr<PrinterDevice> device;
  // Command: the print command, and the first failure while feeding it
  // (reported with its exit status at the close).
  std::unique_ptr<PrintCommand> command;
  std::string pendingFailure;
  bool stalled = false;  // it took no text for the stall time: not waited for again
};

TextChannel::TextChannel(Console& console, const Settings& settings, TextOutputs& outputs)
    : console_(console), settings_(settings), outputs_(outputs) {}

// A channel left open was not finished by its writer: nothing of it counts.
// The sink's parts discard themselves: no temporary file stays, a print
// command is stopped.
TextChannel::~TextChannel() = default;

bool TextChannel::Open(std::string_view name) {
  if (sink_) Close();
  name_ = std::string(name);
  copy_ = nullptr;
  failed_ = false;
  reported_ = false;
  olderFileStayed_ = false;
  sink_ = std::make_unique<Sink>();
  sink_->label = name_;
  if (name_ == "CON") return true;

  if (name_ == "LPT1" || name_ == "LPT2") {
    const std::string& target = name_ == "LPT1" ? settings_.lpt1 : settings_.lpt2;
    sink_->label = name_ + " (" + target + ")";
    bool opened = false;
    if (target.empty() || target == "|") {
      sink_->kind = SinkKind::Device;
      Fail(output_texts::kPrinter + sink_->label + output_texts::kNotSetUp,
           output_texts::kSetVariable + name_ + output_texts::kToDeviceFileOrCommand);
    } else if (target[0] == '|') {
      opened = OpenCommand(target.substr(1));
    } else {
      opened = outputs_.IsSpecialFile(target) ? OpenDevice(target) : OpenFile(target);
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

// A regular file: saved whole or not at all, an older one replaced only by
// a complete new file.
bool TextChannel::OpenFile(const std::string& path) {
  sink_->kind = SinkKind::File;
  FileFailure failure;
  sink_->file = outputs_.Files().Begin(path, failure);
  sink_->olderFileExists = failure.olderFileStays;
  if (!sink_->file) {
    Fail(FileCannotOpen(sink_->label), failure.reason);
    return false;
  }
  return true;
}

// A printer device, a pipe or another special file: written directly.
bool TextChannel::OpenDevice(const std::string& path) {
  sink_->kind = SinkKind::Device;
  std::string reason;
  sink_->device = outputs_.OpenDevice(path, reason);
  if (!sink_->device) {
    Fail(output_texts::kPrinter + sink_->label + output_texts::kCannotOpen, reason);
    return false;
  }
  return true;
}

// A print command reading the text on its standard input.  What it prints is
// shown when it has finished.
bool TextChannel::OpenCommand(const std::string& command) {
  sink_->kind = SinkKind::Command;
  std::string reason;
  sink_->command = outputs_.StartCommand(command, reason);
  if (!sink_->command) {
    Fail(output_texts::kPrintCommand + sink_->label + output_texts::kCannotStart, reason);
    return false;
  }
  return true;
}

void TextChannel::Write(std::string_view text) {
  if (!sink_ || failed_) return;
  if (copy_) copy_->append(text);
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
  if (s.command) {
    s.command->Kill();
    s.stalled = true;  // not waited for at the close, and the reason below is reported
  }
  Fail(s.kind == SinkKind::File ? FileWriteFailed(s.label)
                                : output_texts::kPrintingOn + s.label + output_texts::kDidNotWork,
       reason);
}

void TextChannel::Flush() {
  Sink& s = *sink_;
  if (failed_ || s.buffer.empty()) return;
  if (s.kind == SinkKind::File) {
    FileFailure failure;
    if (!s.file->Write(s.buffer, failure)) {
      s.olderFileExists = failure.olderFileStays;
      Fail(FileWriteFailed(s.label), failure.reason);
    }
    s.buffer.clear();
    return;
  }
  PrinterOutput& out = s.command ? static_cast<PrinterOutput&>(*s.command) : *s.device;
  const OutputWrite w = out.Write(s.buffer, stallTimeoutMs_);
  s.buffer.clear();
  const std::string what = output_texts::kPrintingOn + s.label + output_texts::kDidNotWork;
  switch (w.result) {
    case OutputWrite::Result::Written:
      break;
    case OutputWrite::Result::Stalled:
      s.stalled = true;
      if (s.command) s.command->Kill();
      Fail(what, output_texts::kTakesNoText + Duration(stallTimeoutMs_));
      break;
    case OutputWrite::Result::ReaderGone:
      Fail(what, s.command ? output_texts::kCommandStoppedReading + w.reason + ")" : w.reason);
      break;
    case OutputWrite::Result::Failed:
      Fail(what, w.reason);
      break;
  }
}

bool TextChannel::Close() {
  if (!sink_) return !failed_;
  if (sink_->kind != SinkKind::Console) {
    Flush();
    switch (sink_->kind) {
      case SinkKind::File:
        FinishFile();
        break;
      case SinkKind::Device: {
        const std::string reason = sink_->device->Close();
        if (!reason.empty())
          Fail(output_texts::kPrintingOn + sink_->label + output_texts::kDidNotWork, reason);
        break;
      }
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

// The new file takes the old one's place only when all of it was written.
void TextChannel::FinishFile() {
  Sink& s = *sink_;
  if (failed_) {
    s.file.reset();  // the temporary copy goes; the older file stays
    return;
  }
  std::string what, reason;
  bool refused = false;
  const auto lastStep = [&] {
    refused = s.replaceStep && !s.replaceStep->Before(what, reason);
    return !refused;
  };
  FileFailure failure;
  const bool replaced = s.file->CommitAfter(lastStep, failure);
  if (refused) {
    s.file.reset();
    s.olderFileExists = true;
    Fail(what, reason);
    return;
  }
  if (!replaced) {
    s.olderFileExists = failure.olderFileStays;
    Fail(FileCommitFailed(s.label), failure.reason);
  }
  s.file.reset();
  if (s.replaceStep && s.replaceStep->After(replaced)) s.olderFileExists = true;
}

void TextChannel::BeforeReplace(std::unique_ptr<ReplaceStep> step) {
  if (sink_ && sink_->kind == SinkKind::File && !failed_) sink_->replaceStep = std::move(step);
}

// The end of the text is the end of the command's input; then its exit status
// decides.  A command that does not finish in time is stopped and counts as failed.
void TextChannel::FinishCommand() {
  Sink& s = *sink_;
  const CommandEnd end = s.command->Finish(stallTimeoutMs_);
  s.command.reset();
  ShowCommandOutput(end);
  const std::string what = output_texts::kPrintingOn + s.label + output_texts::kDidNotWork;
  std::string failure;
  if (end.how == CommandEnd::How::Unknown) {
    failure = output_texts::kCommandStatusUnknown + end.reason + ")";
  } else if (s.stalled) {
    failure = s.pendingFailure;
  } else if (end.how == CommandEnd::How::TimedOut) {
    failure = output_texts::kCommandDidNotEndIn + Duration(stallTimeoutMs_) +
              output_texts::kAndWasStopped;
  } else if (end.how == CommandEnd::How::Exited && end.number != 0) {
    failure = output_texts::kCommandEndedWithStatus + std::to_string(end.number);
  } else if (end.how == CommandEnd::How::Signalled) {
    failure =
        output_texts::kCommandEndedBySignal + std::to_string(end.number) + " (" + end.reason + ")";
  } else if (!s.pendingFailure.empty()) {
    failure = s.pendingFailure;
  }
  if (failure.empty() && !failed_) return;
  failed_ = true;
  Report(what, failure.empty() ? output_texts::kCommandTookNotAll : failure);
}

// What the print command printed ("request id is ..." or its error), shown
// line by line on the console, control bytes replaced.
void TextChannel::ShowCommandOutput(const CommandEnd& end) {
  const std::string& text = end.output;
  size_t start = 0;
  console_.SetTextAttribute(kTextNormal);
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) c = '?';
    }
    if (!line.empty()) console_.WriteLine("  " + line);
  }
  if (end.outputCut) console_.WriteLine("  ...");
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
  if (sink_ && sink_->command) {
    // Reported with the command's exit status once it has finished.
    sink_->pendingFailure = reason;
    return;
  }
  Report(what, reason);
}

void TextChannel::Report(const std::string& what, const std::string& reason) {
  if (reported_) return;
  reported_ = true;
  ReportError(console_, what, reason);
}

// The consequence, in one line after the error: what was not written and
// whether an older file of that name still stands.
void TextChannel::ReportOutcome() {
  if (!sink_) return;
  const bool olderFileStays = sink_->kind == SinkKind::File && sink_->olderFileExists;
  olderFileStayed_ = olderFileStays;
  if (name_ == "LPT1" || name_ == "LPT2") {
    ReportPrintNotDone(console_, name_, olderFileStays);
  } else {
    ReportFileNotWritten(console_, name_, olderFileStays);
  }
}

}  // namespace dz
