#include "export/register/data_file_import.h"

#include <algorithm>

#include "export/readout/local_time.h"
#include "export/register/archive_backend.h"
#include "export/register/backend_registry.h"
#include "export/register/import.h"
#include "export/register/register_queries.h"

namespace dz::kex {
namespace {

// The figures of the holder of an imported read-out (the person or wearer
// its stretch went to), in the month and the year of its read-out, from the
// archive it was imported into.  The holder is found by the read-out itself,
// never by its name alone: a namesake on another dosimeter, or a person who
// owned the name at another time, is someone else.
WearerFigures FiguresOf(ArchiveBackend& archive, const FileImport& imported) {
  WearerFigures f;
  int offset = 0;
  const CivilTime local = InstantToLocal(imported.readOutTime, offset);
  std::vector<WearerYear> years;
  std::string reason;
  if (!YearSummary(archive, local.year, std::nullopt, years, reason)) return f;
  const auto closes = [&](const YearReadOut& r) {
    return r.dosimeter == imported.dosimeter && r.time == imported.readOutTime;
  };
  for (const WearerYear& w : years) {
    if (std::none_of(w.readOuts.begin(), w.readOuts.end(), closes)) continue;
    f.known = true;
    const Dose& month = w.months[static_cast<size_t>(local.month - 1)];
    f.monthUsv = month.usv;
    f.yearUsv = w.total.usv;
    f.lowerBound = month.lowerBound || w.total.lowerBound;
    return f;
  }
  return f;
}

// The archive opened for an import.  A PostgreSQL register is never created
// here (that is --init's, by its owner); an SQLite archive is, as an import of
// dozimetar-export makes it.  Null with `why` ("FILE: reason").
std::unique_ptr<ArchiveBackend> OpenForImport(const std::string& archivePath,
                                              const std::function<void()>& onWait, std::string& why,
                                              bool networkAllowed,
                                              const std::function<bool()>& keepWaiting) {
  std::string reason;
  std::unique_ptr<ArchiveBackend> archive = OpenArchive(
      {archivePath, ArchiveAccess::Import, false, onWait, networkAllowed, keepWaiting}, reason);
  if (!archive) why = ShownArchive(archivePath) + ": " + reason;
  return archive;
}

}  // namespace

bool PrepareArchive(const std::string& archivePath, const std::function<void()>& onWait,
                    std::string& why, bool networkAllowed,
                    const std::function<bool()>& keepWaiting) {
  return OpenForImport(archivePath, onWait, why, networkAllowed, keepWaiting) != nullptr;
}

bool ImportDataFile(const std::string& archivePath, const SavedBytes& dataFile,
                    const std::function<void()>& onWait, std::string& why,
                    std::vector<std::string>* warnings, WearerFigures* figures, bool networkAllowed,
                    const std::function<bool()>& keepWaiting) {
  const std::unique_ptr<ArchiveBackend> archive =
      OpenForImport(archivePath, onWait, why, networkAllowed, keepWaiting);
  if (!archive) return false;
  const FileImport imported = ImportSaved(dataFile, *archive);
  if (!imported.imported) {
    why = FileRemark(dataFile.name, imported.error, "error");
    return false;
  }
  if (warnings) {
    warnings->clear();
    for (const Diagnostic& w : imported.warnings) warnings->push_back(w.text);
  }
  if (figures) *figures = FiguresOf(*archive, imported);
  return true;
}

}  // namespace dz::kex
