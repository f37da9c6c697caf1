// The command line of dozimetar-export: what to read, what to write, where.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "export/register/archive_backend.h"

namespace dz::kex {

struct Options {
  std::vector<std::string> files;
  std::string output;            // -o FILE; empty: standard output
  bool json = false;             // --json instead of CSV
  std::string archive;           // --archive FILE, or a PostgreSQL URI or service=NAME
  bool init = false;             // --init: create or migrate the register
  std::string copyFrom, copyTo;  // --copy-archive FROM TO
  bool list = false;             // --list
  bool people = false;           // --people
  bool period = false;           // --period FROM..TO
  Instant periodFrom = 0, periodTo = 0;
  bool byWearer = false;              // --by wearer (--by dosimeter: false)
  std::optional<int> dosimeter;       // --dosimeter N
  std::optional<std::string> wearer;  // --wearer NAME
  bool csv = false;                   // --csv for --list, --people, --period and --year-summary
  bool csvExcel = false;              // --csv-excel: the CSV a Croatian spreadsheet reads
  std::optional<int> reportYear;      // --report YEAR: the yearly page
  std::optional<int> summaryYear;     // --year-summary YEAR
  std::optional<int> alertsYear;      // --alerts YEAR: the read-outs that reached a level
  std::string chart;                  // --chart FILE.KEX, to -o FILE.svg or FILE.png
  double limitMsv = 20;               // --limit MSV
  double investigateMsv = 6;          // --investigate MSV[,MONTH]
  double investigateMonthMsv = 0.5;
  int unreadDays = 31;                 // --unread-days N
  std::string now;                     // --now: the report's time, "YYYY-MM-DDThh:mm:ss"
  bool check = false;                  // --check: the archive's every page
  std::string backup;                  // --backup FILE: a copy of the SQLite archive
  bool networkArchiveAllowed = false;  // --allow-network-archive: an SQLite archive on a share
  bool wide = false;                   // --wide: --year-summary's twelve months in one row
  bool help = false, version = false;
  // Persons and corrections.
  bool byPerson = false;                // --by person
  bool personAdd = false;               // --person-add ID NAME
  bool personName = false;              // --person-name ID WEARER
  std::string personId, fullName;       // the ID and NAME of --person-add
  std::string nameWearer;               // the WEARER of --person-name
  std::string oib;                      // --oib N
  std::optional<Instant> from, to;      // --from DATE, --to DATE
  bool persons = false;                 // --persons
  std::optional<int> reassign;          // --reassign DOSIMETER
  std::optional<Instant> readOutAt;     // --read-out TIME
  std::optional<std::string> toWearer;  // --to-wearer NAME
  std::optional<std::string> toPerson;  // --to-person ID
  std::optional<std::string> reason;    // --reason TEXT
  std::optional<int64_t> undo;          // --undo N
  bool corrections = false;             // --corrections
  bool assignments = false;             // --assignments
};

// One of the commands that add persons, names or corrections.
inline bool ChangesIdentities(const Options& o) {
  return o.personAdd || o.personName || o.reassign || o.undo;
}
// One of the commands that list them.
inline bool ListsIdentities(const Options& o) {
  return o.persons || o.corrections || o.assignments;
}

// Reads the arguments after the program name.  False with `error` set when
// they make no sense together (the caller ends with exit code 2).
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error);
// The --help text.
const char* HelpText();
// The first instant of a day "YYYY-MM-DD" or a time "YYYY-MM-DDThh:mm[:ss]"
// as "YYYY-MM-DDThh:mm:ss"; `endOfDay` makes a bare day its last second.
std::optional<std::string> ParseInstant(const std::string& text, bool endOfDay);

}  // namespace dz::kex
