#include "export/register/data_file_import.h"

#include "export/readout/local_time.h"
#include "export/register/archive_backend.h"
#include "export/register/backend_registry.h"
#include "export/register/import.h"
#include "export/register/register_queries.h"

namespace dz::kex {
namespace {

// The figures of the wearer of an imported read-out, in the month and the
// year of its read-out, from the archive it was imported into.
WearerFigures FiguresOf(ArchiveBackend& archive, const FileImport& imported) {
  WearerFigures f;
  int offset = 0;
  const CivilTime local = InstantToLocal(imported.readOutTime, offset);
  std::vector<WearerYear> years;
  std::string reason;
  if (!YearSummary(archive, local.year, imported.wearer, years, reason) || years.empty()) return f;
  // The name's holder: a person who owns it (whose year counts every name of
  // theirs), or the wearer of that name.
  const WearerYear* holder = &years.front();
  for (const WearerYear& w : years)
    if (!w.person.empty()) holder = &w;
  std::vector<WearerYear> all;
  if (!holder->person.empty()) {
    if (!YearSummary(archive, local.year, std::nullopt, all, reason)) return f;
    for (const WearerYear& w : all)
      if (w.person == holder->person) holder = &w;
  }
  f.known = true;
  const Dose& month = holder->months[static_cast<size_t>(local.month - 1)];
  f.monthUsv = month.usv;
  f.yearUsv = holder->total.usv;
  f.lowerBound = month.lowerBound || holder->total.lowerBound;
  return f;
}

// The archive opened for an import.  A PostgreSQL register is never created
// here (that is --init's, by its owner); an SQLite archive is, as an import of
// dozimetar-export makes it.  Null with `why` ("FILE: reason").
std::unique_ptr<ArchiveBackend> OpenForImport(const std::string& archivePath,
                                              const std::function<void()>& onWait, std::string& why,
                                              bool networkAllowed) {
  std::string reason;
  std::unique_ptr<ArchiveBackend> archive =
      OpenArchive({archivePath, ArchiveAccess::Import, false, onWait, networkAllowed}, reason);
  if (!archive) why = ShownArchive(archivePath) + ": " + reason;
  return archive;
}

}  // namespace

bool PrepareArchive(const std::string& archivePath, const std::function<void()>& onWait,
                    std::string& why, bool networkAllowed) {
  return OpenForImport(archivePath, onWait, why, networkAllowed) != nullptr;
}

bool ImportDataFile(const std::string& archivePath, const std::string& dataFile,
                    const std::function<void()>& onWait, std::string& why,
                    std::vector<std::string>* warnings, WearerFigures* figures,
                    bool networkAllowed) {
  const std::unique_ptr<ArchiveBackend> archive =
      OpenForImport(archivePath, onWait, why, networkAllowed);
  if (!archive) return false;
  const std::vector<FileImport> imports = ImportFiles({dataFile}, *archive);
  if (imports.size() != 1 || !imports.front().imported) {
    why = imports.empty() ? dataFile + ": not imported"
                          : FileRemark(dataFile, imports.front().error, "error");
    return false;
  }
  const FileImport& imported = imports.front();
  if (warnings) {
    warnings->clear();
    for (const Diagnostic& w : imported.warnings) warnings->push_back(w.text);
  }
  if (figures) *figures = FiguresOf(*archive, imported);
  return true;
}

}  // namespace dz::kex
