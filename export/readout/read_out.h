// One read-out as the office needs it: a data file's records with calendar
// times, doses in uSv, the step since the record before and the dose rate over
// it, factor C fixed from the file, and the checks that flag a doubtful file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/kex_file.h"
#include "export/readout/instant.h"
#include "export/readout/local_time.h"
#include "reports/event_time.h"

namespace dz::kex {

struct DoseRecord {
  int number = 0;
  int line = 0;
  EventTime time;                  // time.valid false: the date is unknown
  std::optional<Instant> instant;  // the start instant plus the elapsed seconds
  int64_t offsetSeconds = 0;       // after the start time
  int32_t impulses = 0;            // the running total
  double doseUsv = 0;
  double stepUsv = 0;              // since the record before (the start for record 1)
  std::optional<double> rateUsvH;  // over that step; none when no time passed
  bool special = false;
  int specialSeconds = 0;  // byte 7
};

struct ReadOut {
  std::string name;  // the file as named on the command line
  File file;
  uint8_t factorC = 0;
  double totalUsv = 0;  // the summary's total in uSv
  // The start read as wall-clock time of the local zone; none when its
  // month is no month.
  std::optional<Instant> startInstant;
  Instant readOutInstant = 0;  // the read-out time, local wall clock
  // The first record at the saturated total (none: the counter never stopped).
  std::optional<int> saturatedRecord;
  std::vector<DoseRecord> records;
  std::vector<Diagnostic> warnings;
};

// Turns a read file into dose records and warnings.  False only when no
// factor C can be had from the file (`error` says why).  `instrumentC`, for a
// file saved just now from the instrument, is the factor its doses were
// figured with: it is used, and a summary that does not fit it is warned of.
bool DeriveReadOut(std::string name, File file, ReadOut& out, Diagnostic& error,
                   std::optional<uint8_t> instrumentC = std::nullopt);

// Reads and derives in one: the file's bytes to a read-out.
bool ReadReadOut(std::string name, std::string_view bytes, ReadOut& out, Diagnostic& error,
                 std::optional<uint8_t> instrumentC = std::nullopt);

// "YYYY-MM-DDThh:mm:ss" of a record time; empty when its date is unknown.
std::string IsoTime(const EventTime& t);
// The instant of a start time read in the local zone; none when its month is
// no month.  `fit` says whether the zone skipped or repeated that wall time.
std::optional<Instant> StartInstant(const StartTime& start, LocalFit* fit = nullptr);
// The 6 start bytes of a text of them (missing bytes are 0).
StartTime StartBytes(const std::string& bytes);
// The ISO time with offset of an optional instant; empty when there is none.
std::string IsoInstant(const std::optional<Instant>& at);
// The start time of the summary as ISO 8601; empty when its month is no month.
std::string IsoStart(const StartTime& start);
std::string IsoShown(const ShownTime& t);
// The user name as UTF-8, without the blanks that pad it to 16 bytes.
std::string UserText(const Summary& s);
const char* UnitName(Unit unit);

}  // namespace dz::kex
