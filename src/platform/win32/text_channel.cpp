// TextChannel on Windows, for the time until the channel's operating-system
// work sits behind an interface of its own: the screen and files (saved with
// the Windows atomic writer).  Printers are not reached from here yet: LPT1
// and LPT2 report that printing is not available in this build.
#include "platform/text_channel.h"

#include "platform/settings.h"
#include "platform/win32/win32_atomic_file.h"

namespace dz {
namespace {

// Text for a file is gathered until the buffer holds at least this much, then written in one
// piece. 65,000 buffered bytes plus a 1,000-byte Write go out together as 66,000, so the buffer
// can pass the mark by the length of the last text.
constexpr size_t kFlushAt = 64 * 1024;
// Win32Console takes the value mod 16: 140 gives 12, red 4 plus bright 8. The 14 set afterwards is
// bright 8 plus red 4 plus green 2.
constexpr int kErrorAttribute = 140;
constexpr int kAfterErrorAttribute = 14;

enum class SinkKind { Console, File, Printer };

}  // namespace

// State of one opened name; it exists from Open to Close, and IsOpen tests just that. `label` is
// the name used in failure messages.
struct TextChannel::Sink {
  SinkKind kind = SinkKind::Console;
  std::string label;
  std::string buffer;
  Win32AtomicFileWriter writer;
  std::unique_ptr<AtomicFile> file;
  bool olderFileExists = false;
};

TextChannel::TextChannel(Console& console, const Settings& settings)
    : console_(console), settings_(settings) {}

// Defined here because Sink is complete only in this file. Without Close, buffered text is
// dropped, and destroying the unfinished file deletes its temporary, so the target keeps its old
// content.
TextChannel::~TextChannel() = default;

// An earlier channel is closed before the flags are cleared, so its failure still reaches the
// screen but doesn't mark the new name. After a failed Open there is no sink but failed_ stays
// set, which makes Close return false.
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
    sink_->kind = SinkKind::Printer;
    Fail("pisac " + sink_->label + " se ne moze otvoriti",
         "ispis na pisac jos nije podrzan u ovoj verziji za Windows");
    // Needs sink_, so it comes before the reset; the reason line from Fail is already on the
    // screen by then.
    ReportOutcome();
    sink_.reset();
    return false;
  }
  if (!OpenFile(name_)) {
    ReportOutcome();
    sink_.reset();
    return false;
  }
  return true;
}

bool TextChannel::OpenFile(const std::string& path) {
  sink_->kind = SinkKind::File;
  FileFailure failure;
  sink_->file = sink_->writer.Begin(path, failure);
  // Begin fills this in on success too; it is kept because ReportOutcome may need it much later,
  // at Close.
  sink_->olderFileExists = failure.olderFileStays;
  if (!sink_->file) {
    Fail("datoteka " + sink_->label + " se ne moze otvoriti", failure.reason);
    return false;
  }
  return true;
}

bool TextChannel::OpenDevice(const std::string&) {
  return false;
}
bool TextChannel::OpenCommand(const std::string&) {
  return false;
}

// Screen text goes out at once; file text waits in the buffer, so a disk error may show only at a
// later Write or at Close.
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

// Gives up a file on the caller's word. The temporary is discarded, but the sink stays so that
// Close can still report the outcome.
void TextChannel::Abandon(const std::string& reason) {
  if (!sink_ || sink_->kind == SinkKind::Console || failed_) return;
  sink_->buffer.clear();
  sink_->file.reset();
  Fail("pisanje datoteke " + sink_->label + " nije uspjelo", reason);
}

void TextChannel::Flush() {
  Sink& s = *sink_;
  if (failed_ || s.buffer.empty() || !s.file) return;
  FileFailure failure;
  if (!s.file->Write(s.buffer, failure)) {
    s.file.reset();
    Fail("pisanje datoteke " + s.label + " nije uspjelo", failure.reason);
  }
  s.buffer.clear();
}

// The last buffered bytes must be flushed before the commit. A failure in either step leaves
// failed_ set, so a repeated Close returns the same result.
bool TextChannel::Close() {
  if (!sink_) return !failed_;
  if (sink_->kind == SinkKind::File) {
    Flush();
    FinishFile();
    if (failed_) ReportOutcome();
  }
  sink_.reset();
  return !failed_;
}

bool TextChannel::FinishFile() {
  Sink& s = *sink_;
  if (failed_ || !s.file) return false;
  FileFailure failure;
  if (!s.file->Commit(failure))
    Fail("zatvaranje datoteke " + s.label + " nije uspjelo", failure.reason);
  s.file.reset();
  return !failed_;
}

bool TextChannel::FinishCommand() {
  return false;
}
void TextChannel::ShowCommandOutput() {}

bool TextChannel::IsOpen() const {
  return sink_ != nullptr;
}
bool TextChannel::Failed() const {
  return failed_;
}
bool TextChannel::IsConsole() const {
  return sink_ && sink_->kind == SinkKind::Console;
}

// The first failure wins: later ones are consequences and would hide the real reason.
void TextChannel::Fail(const std::string& what, const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  Report(what, reason);
}

void TextChannel::Report(const std::string& what, const std::string& reason) {
  if (reported_) return;
  reported_ = true;
  console_.SetTextAttribute(kErrorAttribute);
  console_.WriteLine("  Greska: " + what + ": " + reason);
  console_.SetTextAttribute(kAfterErrorAttribute);
}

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
