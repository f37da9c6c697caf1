#include "reports/older_file_backup.h"

#include <memory>
#include <vector>

#include "data/kex_file.h"
#include "platform/text_outputs.h"
#include "reports/report_texts.h"
#include "text/format.h"

namespace dz {
namespace {

// The lines stand near the top of every dated file: after the title of a
// report, first in a data file or hex dump.
constexpr size_t kLookedAt = 4096;

class OlderDatedFileBackup : public ReplaceStep {
 public:
  OlderDatedFileBackup(Console& console, OlderFiles& files, std::vector<std::string>& kept,
                       std::string name, uint32_t dosimeter, std::string start, bool partial)
      : console_(console),
        files_(files),
        kept_(kept),
        name_(std::move(name)),
        dosimeter_(dosimeter),
        start_(std::move(start)),
        partial_(partial) {}

  bool Before(std::string& what, std::string& reason) override {
    const OlderFileStart older = files_.ReadStart(name_, kLookedAt);
    if (older.state == OlderFileStart::State::Missing) return true;
    whose_ = Describe(older);
    if (whose_.empty()) return true;  // this dosimeter's file of this period
    if (!files_.KeepNumberedBackup(name_, backup_, kind_, reason)) {
      what = whose_ + report_texts::kCannotKeep;
      return false;
    }
    return true;
  }

  bool After(bool replaced) override {
    if (backup_.empty()) return false;
    if (!replaced) {
      files_.UndoBackup(name_, backup_, kind_);
      return kind_ == BackupKind::Moved;
    }
    // The writer has left the cursor after what it showed of the file.
    console_.WriteLine();
    console_.WriteLine(report_texts::kEarlierOnConsole + whose_ + report_texts::kKeptAs + backup_);
    kept_.push_back(report_texts::kEarlier + whose_ + report_texts::kKeptAs + backup_);
    return false;
  }

 private:
  // Whose file stands there, for the console's lines; empty when it is this
  // dosimeter's of this measuring period, which the new file replaces unless
  // the new one holds only the first records of a download cut short.
  std::string Describe(const OlderFileStart& older) const {
    const std::string file = report_texts::kFileNamed + name_;
    if (older.state == OlderFileStart::State::Unreadable) {
      return file + report_texts::kUnreadable + older.reason + ")";
    }
    const std::optional<uint32_t> owner = DosimeterNumberInText(older.bytes);
    if (!owner) return file + report_texts::kOfUnknownDosimeter;
    const std::string ofOwner = file + report_texts::kOfDosimeter + FormatInt(*owner);
    if (*owner != dosimeter_) return ofOwner;
    const std::optional<std::string> start = StartTimeInText(older.bytes);
    if (!start) return ofOwner + report_texts::kOfUnknownStart;
    if (*start != start_) return ofOwner + report_texts::kWithStart + *start;
    if (partial_) return ofOwner;
    return {};
  }

  Console& console_;
  OlderFiles& files_;
  std::vector<std::string>& kept_;
  const std::string name_;
  const uint32_t dosimeter_;
  const std::string start_;
  const bool partial_;
  std::string whose_;
  std::string backup_;
  BackupKind kind_ = BackupKind::Link;
};

}  // namespace

std::optional<uint32_t> DosimeterNumberInText(std::string_view text) {
  const size_t at = text.find(kex::kNumberLabel);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + kex::kNumberLabel.size();
  while (i < text.size() && text[i] == ' ') ++i;
  uint32_t n = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 9; ++i, ++digits) {
    n = n * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return n;
}

std::optional<std::string> StartTimeInText(std::string_view text) {
  const size_t at = text.find(kex::kStartLabel);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t from = at + kex::kStartLabel.size();
  const size_t end = text.find_first_of("\r\n", from);
  if (end == std::string_view::npos) return std::nullopt;  // cut off: not the whole line
  return std::string(text.substr(from, end - from));
}

std::string StartTimeText(const EeImage& image) {
  const StartTime st = StartTimeOf(image);
  return FormatDate(st[2], st[1], st[0] + 1900) + " " + FormatTime(st[3], st[4], st[5]);
}

void KeepOlderDatedFile(Program& p, const std::string& name) {
  p.ReportFile.BeforeReplace(std::make_unique<OlderDatedFileBackup>(
      p.console(), p.svc.outputs.Older(), p.reports.KeptOlder, name, DosimeterNumber(p.data.Image),
      StartTimeText(p.data.Image), p.data.LogCutShort && p.data.EventCount > 0));
}

}  // namespace dz
