#include "export/cli/data_file_import.h"

#include "export/register/archive_backend.h"
#include "export/cli/archive_run.h"
#include "export/register/backend_registry.h"

namespace dz::kex {
namespace {

// The error among the messages (warnings may come first), without the
// program's name and the line end.
std::string FirstMessage(const std::string& messages) {
  const size_t error = messages.find(": error: ");
  size_t at = 0;
  if (error != std::string::npos) {
    const size_t lineEnd = messages.rfind('\n', error);
    at = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  }
  std::string text = messages.substr(at, messages.find('\n', at) - at);
  const std::string prefix = "dozimetar-export: ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text;
}

// The texts of the warnings among the messages.
std::vector<std::string> Warnings(const std::string& messages) {
  std::vector<std::string> texts;
  const std::string mark = ": warning: ";
  size_t at = 0;
  while (at < messages.size()) {
    size_t end = messages.find('\n', at);
    if (end == std::string::npos) end = messages.size();
    const std::string line = messages.substr(at, end - at);
    const size_t warning = line.find(mark);
    if (warning != std::string::npos) texts.push_back(line.substr(warning + mark.size()));
    at = end + 1;
  }
  return texts;
}

}  // namespace

bool ImportDataFile(const std::string& archivePath, const std::string& dataFile,
                    const std::function<void()>& onWait, std::string& why,
                    std::vector<std::string>* warnings) {
  std::string reason;
  // A PostgreSQL register is never created here (that is --init's, by its
  // owner); an SQLite archive is, as an import of dozimetar-export makes it.
  const std::unique_ptr<ArchiveBackend> archive =
      OpenArchiveTarget(archivePath, ArchiveAccess::Import, false, reason, onWait);
  if (!archive) {
    why = ShownArchive(archivePath) + ": " + reason;
    return false;
  }
  std::string messages;
  const ImportTotals totals = ImportFiles({dataFile}, *archive, messages, nullptr);
  if (totals.failed != 0 || totals.files != 1) {
    why = messages.empty() ? dataFile + ": not imported" : FirstMessage(messages);
    return false;
  }
  if (warnings) *warnings = Warnings(messages);
  return true;
}

}  // namespace dz::kex
