// What a store of the dose archive must provide, whatever database holds it:
// open (creating or migrating the schema), import one read-out in one
// transaction, and hand back the measuring periods and record totals that the
// queries of register_queries.h do their arithmetic on.  Times are instants
// in seconds since 1970-01-01T00:00:00Z; a backend keeps them in UTC.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/readout/instant.h"
#include "export/register/identity_rows.h"

namespace dz::kex {

// The schema this program writes; older archives are brought up to it.
constexpr int kArchiveSchema = 3;
// One record of a read-out, as the archive keeps it.
struct StoredRecord {
  int number = 0;
  int line = 0;                 // in the file, for messages
  int64_t offsetSeconds = 0;    // after the start time
  std::optional<Instant> time;  // none when the start's date is unknown
  int32_t impulses = 0;         // the running total
  double doseUsv = 0;
  int specialSeconds = 0;
};

// One read-out to import: the summary, where it came from, and its records
// 1 to N of the measuring period.
struct NewReadOut {
  int dosimeter = 0;
  std::string startBytes;            // the 6 start bytes: with the dosimeter, the measuring period
  std::optional<Instant> startTime;  // none when the start's date is unknown
  std::string fileName, contentHash;
  Instant readOutTime = 0;   // the PC clock at the read-out
  std::string readOutShown;  // that time as the file shows it (local wall clock)
  // The read-out's own point: not before its last record, so that the points
  // of a period stay in time order even when the two clocks disagree.
  Instant pointTime = 0;
  std::string wearer;  // the user name of the read-out: who wore it since the one before
  std::string source, unitInFile, doseShown, calibration, warnings;
  int32_t totalImpulses = 0;
  double totalUsv = 0;
  bool keepsRecords = true;
  int storedRecords = 0;
  int factorC = 0;
  // The first saturated point of this read-out (a record or the summary at
  // kSaturatedTotal); none when the counter never stopped.
  std::optional<Instant> saturatedAt;
  std::vector<StoredRecord> records;
};

struct ImportResult {
  bool known = false;  // the same file content was imported before: nothing added
  int newRecords = 0;
  int knownRecords = 0;  // already there from an overlapping read-out
};

// A read-out as a query sees it.
struct ReadOutPoint {
  int64_t id = 0;
  std::string fileName;
  std::string contentHash;  // names the read-out in a correction, the same in every copy
  Instant readOutTime = 0, pointTime = 0;
  std::string wearer;
  int records = 0;  // records 1 to this of the period are counted by the read-out
  // The time of record records + 1 of the period, when a later read-out
  // brought it: the read-out came before it on the instrument's clock.
  std::optional<Instant> nextRecord;
  int32_t totalImpulses = 0;
  double totalUsv = 0;
  int factorC = 0;
};

// A measuring period of one dosimeter: from one dose reset to the next.
struct PeriodView {
  int64_t id = 0;
  int dosimeter = 0;
  std::optional<Instant> startTime;
  std::optional<Instant> firstRecord, lastRecord;  // of the records with a known time
  std::optional<Instant> saturatedAt;              // the first saturated point
  std::vector<ReadOutPoint> readOuts;              // in any order
};

// The last record of a period at or before an instant.
struct RecordTotal {
  int number = 0;
  Instant time = 0;
  int32_t impulses = 0;
  double doseUsv = 0;
};

// Which periods a query wants: all, those of one dosimeter, or those with a
// read-out of one wearer (a backend may return more; the queries pick again).
struct PeriodFilter {
  std::optional<int> dosimeter;
  std::optional<std::string> wearer;
};

class ArchiveBackend {
 public:
  virtual ~ArchiveBackend() = default;
  // Imports one read-out in one transaction: the read-out once by its content
  // hash, each record of its period once (a record already there must be the
  // same).  False with the reason when it fails; the archive is then as it was.
  virtual bool Import(const NewReadOut& r, ImportResult& result, std::string& reason) = 0;
  // The periods the filter picks, by dosimeter and then start, each with all
  // its read-outs.
  virtual bool Periods(const PeriodFilter& filter, std::vector<PeriodView>& periods,
                       std::string& reason) = 0;
  // The last record of `period` with a known time at or before `at`, by time
  // and then number.  Empty `total` when there is none.
  virtual bool LastRecord(int64_t period, Instant at, std::optional<RecordTotal>& total,
                          std::string& reason) = 0;
  // Every read-out as it was imported (its records 1 to N of its period, the
  // file's line numbers not kept), in the order of their import, to `each`;
  // stops when `each` returns false.  For copying an archive into another.
  virtual bool ReadOuts(const std::function<bool(const NewReadOut&)>& each,
                        std::string& reason) = 0;
  // What a reader should know of how the archive was read (a journal an
  // interrupted import left), or empty.
  virtual std::string Notice() const { return {}; }
  // Every person, person's name and correction.
  virtual bool LoadIdentities(Identities& out, std::string& reason) = 0;
  // Each adds one row in a transaction of its own; false with the reason
  // (a person's identifier or OIB already taken, a role that may not) and
  // the register as it was.  A correction comes back with its number and its
  // maker (on PostgreSQL the database role, whatever `madeBy` said).
  virtual bool AddPerson(const Person& p, std::string& reason) = 0;
  virtual bool AddPersonName(const PersonName& n, std::string& reason) = 0;
  virtual bool AddCorrection(Correction& c, std::string& reason) = 0;
};

enum class ArchiveAccess {
  Import,  // creates a missing archive, migrates an older schema
  Query,   // reads only; the archive must exist
};

// What --check found: the store whole, damaged, or not to be opened.
enum class ArchiveHealth { Whole, Damaged, Unopened };

}  // namespace dz::kex
