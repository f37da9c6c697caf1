#include "export/cli/data_file_import.h"

#include <fstream>
#include <iterator>

#include "export/cli/archive_run.h"
#include "export/readout/local_time.h"
#include "export/readout/name_text.h"
#include "export/readout/read_out.h"
#include "export/register/archive_backend.h"
#include "export/register/backend_registry.h"
#include "export/register/register_queries.h"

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

// The figures of the wearer a data file names, in the month and the year of
// its read-out, from the archive it was imported into.
WearerFigures FiguresOf(ArchiveBackend& archive, const std::string& dataFile) {
  WearerFigures f;
  std::ifstream in(FsPath(dataFile), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ReadOut r;
  Diagnostic error;
  if (!ReadReadOut(dataFile, bytes, r, error)) return f;
  const std::string wearer = UserText(r.file.summary);
  int offset = 0;
  const CivilTime local = InstantToLocal(r.readOutInstant, offset);
  std::vector<WearerYear> years;
  std::string reason;
  if (!YearSummary(archive, local.year, wearer, years, reason)) return f;
  f.known = true;
  for (const WearerYear& w : years) {
    if (w.wearer != wearer) continue;
    const Dose& month = w.months[static_cast<size_t>(local.month - 1)];
    f.monthUsv = month.usv;
    f.yearUsv = w.total.usv;
    f.lowerBound = month.lowerBound || w.total.lowerBound;
  }
  return f;
}

}  // namespace

bool ImportDataFile(const std::string& archivePath, const std::string& dataFile,
                    const std::function<void()>& onWait, std::string& why,
                    std::vector<std::string>* warnings, WearerFigures* figures) {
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
  if (figures) *figures = FiguresOf(*archive, dataFile);
  return true;
}

}  // namespace dz::kex
