// The SQLite archive of read-outs: dosimeters, measuring periods (from one
// dose reset to the next), read-outs with their summary, and each record once
// with the read-outs it came from.  Queries: one line per dosimeter, and the
// dose of a time span from the running totals.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/read_out.h"

namespace dz::kex {

// The schema this program writes; older archives are migrated to it.
constexpr int kArchiveSchema = 1;

struct ImportResult {
  bool known = false;  // the same file content was imported before: nothing added
  int newRecords = 0;
  int knownRecords = 0;  // already there from an overlapping read-out
};

struct DosimeterLine {
  int number = 0;
  std::string user;
  std::string firstRecord, lastRecord;  // ISO times; empty when none is known
  int readOuts = 0;
  double totalUsv = 0;  // the last running total of each measuring period, added up
};

struct SpanDose {
  int number = 0;
  std::string user;
  double doseUsv = 0;
  int periods = 0;  // measuring periods that reach into the span
};

class Archive {
 public:
  virtual ~Archive() = default;
  // Imports one read-out in one transaction.  False with the reason when it
  // fails; the archive is then as it was before.
  virtual bool Import(const ReadOut& r, const std::string& contentHash, ImportResult& result,
                      std::string& reason) = 0;
  virtual bool List(std::vector<DosimeterLine>& lines, std::string& reason) = 0;
  // Each dosimeter's dose from `from` to `to` (ISO local times, both
  // included): in each measuring period, the running total of its last record
  // at or before `to` less that of its last record before `from` (0 at the
  // period's start), added up over the periods.
  virtual bool Span(const std::string& from, const std::string& to, std::optional<int> dosimeter,
                    std::vector<SpanDose>& doses, std::string& reason) = 0;
};

enum class ArchiveAccess {
  Import,  // creates a missing archive, migrates an older schema
  Query,   // reads only; the archive must exist
};

// Opens the archive at `path` for `access`.  `onWait` is called once when a
// wait for another import's lock passes a second.  Null with the reason when
// the file is missing (for a query), damaged, no archive of this program, of
// a newer schema, or cannot be opened; the file is then as it was.
std::unique_ptr<Archive> OpenArchive(const std::string& path, ArchiveAccess access,
                                     const std::function<void()>& onWait, std::string& reason);
enum class ArchiveHealth { Whole, Damaged, Unopened };
// --check: reads every page of the archive at `path` (read-only); `report`
// says what was found, or why the archive cannot be opened.
ArchiveHealth CheckArchive(const std::string& path, std::string& report);

}  // namespace dz::kex
