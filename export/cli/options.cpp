#include "export/cli/options.h"

#include <cstdio>

#include "data/dose_levels.h"
#include "export/cli/option_table.h"
#include "export/cli/period_input.h"
#include "export/formats/xlsx_output.h"
#include "export/readout/local_time.h"
#include "export/register/identities.h"
#include "export/register/year_figures.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

bool AllDigits(const std::string& s, size_t from, size_t count) {
  if (s.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int Number(const std::string& s, size_t from, size_t count) {
  return std::stoi(s.substr(from, count));
}

// A year of four digits from 1900 to 2155 (the instrument's calendar).
std::optional<int> Year(const std::string& s) {
  if (s.size() != 4 || !AllDigits(s, 0, 4)) return std::nullopt;
  const int y = std::stoi(s);
  if (y < 1900 || y > 2155) return std::nullopt;
  return y;
}

}  // namespace

std::optional<std::string> ParseInstant(const std::string& text, bool endOfDay) {
  if (!AllDigits(text, 0, 4) || text.size() < 10 || text[4] != '-' || !AllDigits(text, 5, 2) ||
      text[7] != '-' || !AllDigits(text, 8, 2))
    return std::nullopt;
  const int month = Number(text, 5, 2), day = Number(text, 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(Number(text, 0, 4), month))
    return std::nullopt;
  std::string time = endOfDay ? "23:59:59" : "00:00:00";
  if (text.size() > 10) {
    const bool minutes = text.size() == 16, seconds = text.size() == 19;
    if ((!minutes && !seconds) || (text[10] != 'T' && text[10] != ' ') || !AllDigits(text, 11, 2) ||
        text[13] != ':' || !AllDigits(text, 14, 2) ||
        (seconds && (text[16] != ':' || !AllDigits(text, 17, 2))))
      return std::nullopt;
    if (Number(text, 11, 2) > 23 || Number(text, 14, 2) > 59 ||
        (seconds && Number(text, 17, 2) > 59))
      return std::nullopt;
    time = text.substr(11, 5) + (seconds ? text.substr(16, 3) : ":00");
  }
  return text.substr(0, 10) + "T" + time;
}

namespace {

bool Flag(bool& into) {
  into = true;
  return true;
}

// A value that must not be empty, with what to say when it is.
bool NonEmpty(const std::string& value, std::string& into, std::string& error,
              const std::string& needs) {
  into = value;
  if (value.empty()) error = needs;
  return error.empty();
}

bool SetYear(const GivenOption& g, std::optional<int>& into, std::string& error) {
  const auto year = Year(g.values[0]);
  if (!year) {
    error = std::string(g.name) + " takes a year from 1900 to 2155: " + g.values[0];
    return false;
  }
  into = *year;
  return true;
}

bool SetInvestigate(const GivenOption& g, Options& o, std::string& error) {
  const std::string& v = g.values[0];
  DoseLevels levels;
  if (!ParseInvestigateLevels(v, levels)) {
    error =
        "--investigate takes a yearly dose in mSv above 0, and after a comma a monthly "
        "one: " +
        v;
    return false;
  }
  o.investigateMsv = levels.investigateMsv;
  o.investigateMonthMsv = levels.investigateMonthMsv;
  return true;
}

// A number of at most five digits no larger than `most`, or an error naming
// what the option takes.
bool SetCount(const std::string& n, int most, int& into, std::string& error,
              const std::string& takes) {
  if (n.empty() || n.size() > 5 || !AllDigits(n, 0, n.size()) || std::stoi(n) > most) {
    error = takes + n;
    return false;
  }
  into = std::stoi(n);
  return true;
}

using G = const GivenOption&;
using E = std::string&;

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// An identifier and a name, neither of them blank.
// A value the register keeps and every listing shows again (a name, an
// identifier, a reason): UTF-8 text with no control character (C0, DEL, C1),
// which could forge a line of --corrections or steer the terminal that
// shows it.  Bidirectional controls are written out wherever it is shown.
bool PlainText(std::string_view option, const std::string& value, std::string& error) {
  for (size_t at = 0; at < value.size();) {
    const std::optional<char32_t> c = DecodeUtf8(value, at);
    if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) {
      error = std::string(option) + " may not hold control characters or invalid UTF-8";
      return false;
    }
  }
  return true;
}

bool SetPersonText(std::string_view option, const std::string& id, const std::string& name,
                   std::string& error) {
  if (Trimmed(id).empty() || Trimmed(name).empty())
    error = "a person needs an identifier and a name, neither blank";
  return error.empty() && PlainText(option, id, error) && PlainText(option, name, error);
}

// A date or time of --from, --to or --read-out (a bare date of --to is its
// last second).
bool SetBound(const GivenOption& g, bool endOfDay, std::optional<Instant>& into,
              std::string& error) {
  Instant at = 0;
  if (!ParseBound(g.values[0], endOfDay, at, error)) {
    error = std::string(g.name) + ": " + error;
    return false;
  }
  into = at;
  return true;
}

// The options of dozimetar-export.  An option given twice is wrong usage
// unless its row repeats (it takes a list); which options go together is
// weighed after all are read (CheckCombination).
constexpr OptionRow kOptionRows[] = {
    {"--help", "-h", 0, false, [](G, Options& o, E) { return Flag(o.help); }},
    {"--version", "", 0, false, [](G, Options& o, E) { return Flag(o.version); }},
    {"--output", "-o", 1, false,
     [](G g, Options& o, E e) {
       return NonEmpty(g.values[0], o.output, e,
                       std::string(g.name) +
                           " needs a file name (without -o the output goes to standard output)");
     }},
    {"--json", "", 0, false, [](G, Options& o, E) { return Flag(o.json); }},
    {"--csv", "", 0, false, [](G, Options& o, E) { return Flag(o.csv); }},
    {"--csv-excel", "", 0, false, [](G, Options& o, E) { return Flag(o.csvExcel); }},
    {"--archive", "", 1, false,
     [](G g, Options& o, E e) {
       return NonEmpty(g.values[0], o.archive, e,
                       "--archive needs a file name or a PostgreSQL connection");
     }},
    {"--init", "", 0, false, [](G, Options& o, E) { return Flag(o.init); }},
    {"--copy-archive", "", 2, false,
     [](G g, Options& o, E e) {
       o.copyFrom = g.values[0];
       o.copyTo = g.values[1];
       if (o.copyFrom.empty() || o.copyTo.empty())
         e = "--copy-archive needs a file name or a PostgreSQL connection, twice";
       return e.empty();
     },
     "--copy-archive takes two archives: FROM TO"},
    {"--allow-network-archive", "", 0, false,
     [](G, Options& o, E) { return Flag(o.networkArchiveAllowed); }},
    {"--wide", "", 0, false, [](G, Options& o, E) { return Flag(o.wide); }},
    {"--list", "", 0, false, [](G, Options& o, E) { return Flag(o.list); }},
    {"--check", "", 0, false, [](G, Options& o, E) { return Flag(o.check); }},
    {"--backup", "", 1, false,
     [](G g, Options& o, E e) {
       return NonEmpty(g.values[0], o.backup, e, "--backup needs a file name");
     }},
    {"--people", "", 0, false, [](G, Options& o, E) { return Flag(o.people); }},
    {"--period", "", 1, false,
     [](G g, Options& o, E e) {
       o.period = ParsePeriod(g.values[0], o.periodFrom, o.periodTo, e);
       return o.period;
     }},
    {"--by", "", 1, false,
     [](G g, Options& o, E e) {
       const std::string& by = g.values[0];
       if (by != "wearer" && by != "dosimeter" && by != "person")
         e = "--by takes wearer, person or dosimeter: " + by;
       o.byWearer = by == "wearer";
       o.byPerson = by == "person";
       return e.empty();
     }},
    {"--wearer", "", 1, false,
     [](G g, Options& o, E) {
       o.wearer = g.values[0];
       return true;
     }},
    {"--report", "", 1, false, [](G g, Options& o, E e) { return SetYear(g, o.reportYear, e); }},
    {"--year-summary", "", 1, false,
     [](G g, Options& o, E e) { return SetYear(g, o.summaryYear, e); }},
    {"--alerts", "", 1, false, [](G g, Options& o, E e) { return SetYear(g, o.alertsYear, e); }},
    {"--chart", "", 1, false,
     [](G g, Options& o, E e) {
       return NonEmpty(g.values[0], o.chart, e, "--chart needs a .KEX file");
     }},
    {"--limit", "", 1, false,
     [](G g, Options& o, E e) {
       const auto level = ParseLevelMsv(g.values[0]);
       if (!level) e = "--limit takes a dose in mSv above 0: " + g.values[0];
       if (level) o.limitMsv = *level;
       return e.empty();
     }},
    {"--investigate", "", 1, false, SetInvestigate},
    {"--unread-days", "", 1, false,
     [](G g, Options& o, E e) {
       return SetCount(g.values[0], 99999, o.unreadDays, e,
                       "--unread-days takes a number of days: ");
     }},
    {"--now", "", 1, false,
     [](G g, Options& o, E e) {
       const auto instant = ParseReportNow(g.values[0]);
       if (!instant) e = "--now takes YYYY-MM-DD or YYYY-MM-DDThh:mm[:ss]: " + g.values[0];
       if (instant) o.now = *instant;
       return e.empty();
     }},
    {"--dosimeter", "", 1, false,
     [](G g, Options& o, E e) {
       int n = 0;
       if (!SetCount(g.values[0], 65535, n, e, "--dosimeter takes a number from 0 to 65535: "))
         return false;
       o.dosimeter = n;
       return true;
     }},
    {"--person-add", "", 2, false,
     [](G g, Options& o, E e) {
       o.personAdd = true;
       o.personId = g.values[0];
       o.fullName = g.values[1];
       return SetPersonText(g.name, o.personId, o.fullName, e);
     },
     "--person-add takes an identifier and a full name: ID NAME"},
    {"--person-name", "", 2, false,
     [](G g, Options& o, E e) {
       o.personName = true;
       o.personId = g.values[0];
       o.nameWearer = g.values[1];
       return SetPersonText(g.name, o.personId, o.nameWearer, e);
     },
     "--person-name takes a person's identifier and a wearer name: ID WEARER"},
    {"--oib", "", 1, false,
     [](G g, Options& o, E e) {
       o.oib = g.values[0];
       if (!IsValidOib(o.oib))
         e = "--oib takes an OIB: 11 digits, the last the check digit (ISO 7064 MOD 11,10): " +
             o.oib;
       return e.empty();
     }},
    {"--from", "", 1, false, [](G g, Options& o, E e) { return SetBound(g, false, o.from, e); }},
    {"--to", "", 1, false, [](G g, Options& o, E e) { return SetBound(g, true, o.to, e); }},
    {"--persons", "", 0, false, [](G, Options& o, E) { return Flag(o.persons); }},
    {"--reassign", "", 1, false,
     [](G g, Options& o, E e) {
       int n = 0;
       if (!SetCount(g.values[0], 65535, n, e, "--reassign takes a dosimeter number: "))
         return false;
       o.reassign = n;
       return true;
     }},
    {"--read-out", "", 1, false,
     [](G g, Options& o, E e) { return SetBound(g, false, o.readOutAt, e); }},
    {"--to-wearer", "", 1, false,
     [](G g, Options& o, E e) {
       o.toWearer = g.values[0];
       return PlainText(g.name, g.values[0], e);
     }},
    {"--to-person", "", 1, false,
     [](G g, Options& o, E e) {
       o.toPerson = g.values[0];
       if (g.values[0].empty()) e = "--to-person needs a person's identifier";
       return e.empty() && PlainText(g.name, g.values[0], e);
     }},
    {"--reason", "", 1, false,
     [](G g, Options& o, E e) {
       o.reason = g.values[0];
       if (Trimmed(g.values[0]).empty()) e = "--reason needs the reason in words";
       return e.empty() && PlainText(g.name, g.values[0], e);
     }},
    {"--undo", "", 1, false,
     [](G g, Options& o, E e) {
       int n = 0;
       if (!SetCount(g.values[0], 99999, n, e, "--undo takes the number of a correction: "))
         return false;
       if (n == 0) e = "--undo takes the number of a correction (from 1): 0";
       o.undo = n;
       return e.empty();
     }},
    {"--corrections", "", 0, false, [](G, Options& o, E) { return Flag(o.corrections); }},
    {"--assignments", "", 0, false, [](G, Options& o, E) { return Flag(o.assignments); }},
};

bool EndsWithSvgOrPng(const std::string& name) {
  if (name.size() < 5) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail == ".svg" || tail == ".png" || tail == ".SVG" || tail == ".PNG";
}

// --chart and --copy-archive go (nearly) alone: what else they allow.
std::string CheckAloneCommands(const Options& o, bool query) {
  if (!o.chart.empty()) {
    if (!o.archive.empty() || o.json || o.csv || o.dosimeter || !o.files.empty())
      return "--chart takes one .KEX file and -o FILE.svg or FILE.png, nothing else";
    if (!EndsWithSvgOrPng(o.output)) return "--chart needs -o FILE.svg or -o FILE.png";
    return "";
  }
  if (!o.archive.empty() || query || o.check || o.json || o.csv || !o.files.empty() ||
      !o.output.empty())
    return "--copy-archive FROM TO goes alone (with --init to create a register TO)";
  return "";
}

// The options only these commands take, and which command takes each.
constexpr std::pair<std::string_view, std::string_view> kIdentityOptions[] = {
    {"--oib", "--person-add"},
    {"--from", "--person-name"},
    {"--to", "--person-name"},
    {"--read-out", "--reassign"},
    {"--to-wearer", "--reassign"},
    {"--to-person", "--reassign"},
    {"--reason", "--reassign or --undo"},
};

// The commands of persons, names and corrections: each goes alone with the
// archive and its own options.
std::string CheckIdentityCommands(const Options& o, const std::set<std::string_view>& given) {
  const int commands = (o.personAdd ? 1 : 0) + (o.personName ? 1 : 0) + (o.persons ? 1 : 0) +
                       (o.reassign ? 1 : 0) + (o.undo ? 1 : 0) + (o.corrections ? 1 : 0) +
                       (o.assignments ? 1 : 0);
  const bool others = o.list || o.people || o.reportYear || o.summaryYear || !o.chart.empty() ||
                      !o.copyFrom.empty() || o.check || o.init || o.json || !o.files.empty() ||
                      !o.backup.empty() || o.wearer || given.contains("--by") ||
                      (o.period && !o.reassign);
  if (commands > 1 || others)
    return "--person-add, --person-name, --persons, --reassign, --undo, --corrections and "
           "--assignments go one at a time, with --archive and their own options";
  if (o.archive.empty()) return "--person-add, --reassign and the like need --archive";
  for (const auto& [option, command] : kIdentityOptions) {
    const bool takes = command == "--person-add"    ? o.personAdd
                       : command == "--person-name" ? o.personName
                       : command == "--reassign"    ? o.reassign.has_value()
                                                    : o.reassign || o.undo;
    if (given.contains(option) && !takes)
      return std::string(option) + " goes with " + std::string(command);
  }
  if (o.from && o.to && *o.to < *o.from) return "--to lies before --from";
  if ((o.reassign || o.undo) && !o.reason)
    return std::string(o.undo ? "--undo" : "--reassign") +
           " needs --reason: why the dose belongs to another";
  if (o.reassign && (o.readOutAt.has_value() == o.period))
    return "--reassign takes one of --read-out TIME (the stretch that read-out closes) or "
           "--period FROM..TO (the dosimeter's span)";
  if (o.reassign && (o.toWearer.has_value() == o.toPerson.has_value()))
    return "--reassign takes one of --to-wearer NAME or --to-person ID";
  if (o.dosimeter && !o.assignments && !o.personName)
    return "--dosimeter goes with --period, --person-name or --assignments";
  if (o.csv && !ListsIdentities(o))
    return "--csv goes with --list, --people, --period or --year-summary";
  if (!o.output.empty() && !ListsIdentities(o))
    return "-o goes with --persons, --corrections and --assignments, not with a change";
  const bool levels = given.contains("--limit") || given.contains("--investigate") ||
                      given.contains("--unread-days");
  if (levels || (given.contains("--now") && !ChangesIdentities(o)))
    return "--limit, --investigate, --unread-days and --now go with --report or --year-summary "
           "(--now also with a change: the time it is recorded at)";
  return "";
}

// Whether the command writes a table: the export of .KEX files, the
// register's lists, the year summary.
bool WritesTable(const Options& o) {
  if (ChangesIdentities(o)) return false;
  if (ListsIdentities(o) || o.list || o.people || o.period || o.summaryYear) return true;
  return o.archive.empty() && o.copyFrom.empty() && o.chart.empty() && !o.reportYear &&
         !o.alertsYear && !o.check && !o.init && !o.json;
}

constexpr const char* kTableCommands =
    "the export of .KEX files, --list, --people, --period, --year-summary, --persons, "
    "--corrections and --assignments";

// -o FILE.xlsx and --csv-excel: the tables only, each the one form of it.
std::string CheckSpreadsheet(const Options& o) {
  const bool xlsx = IsXlsxPath(o.output);
  if (xlsx && o.json) return "--json does not go with -o FILE.xlsx (a spreadsheet)";
  if (o.csvExcel && o.json) return "--csv-excel does not go with --json";
  if (xlsx && (o.csv || o.csvExcel))
    return "-o FILE.xlsx writes a spreadsheet: --csv and --csv-excel do not go with it";
  if (xlsx && !WritesTable(o)) return std::string("-o FILE.xlsx goes with ") + kTableCommands;
  if (o.csvExcel && !WritesTable(o)) return std::string("--csv-excel goes with ") + kTableCommands;
  return "";
}

// Which of the options read go together; empty when they do.
std::string CheckCombination(const Options& o, const std::set<std::string_view>& given) {
  if (ChangesIdentities(o) || ListsIdentities(o)) return CheckIdentityCommands(o, given);
  for (const auto& [option, command] : kIdentityOptions)
    if (given.contains(option)) return std::string(option) + " goes with " + std::string(command);
  const bool levels = given.contains("--limit") || given.contains("--investigate") ||
                      given.contains("--unread-days") || given.contains("--now");
  const bool period = o.period;
  const bool yearly = o.reportYear || o.summaryYear || o.alertsYear;
  const int commands = (o.list ? 1 : 0) + (o.people ? 1 : 0) + (period ? 1 : 0) +
                       (o.reportYear ? 1 : 0) + (o.summaryYear ? 1 : 0) + (o.alertsYear ? 1 : 0) +
                       (o.chart.empty() ? 0 : 1);
  const bool query = o.list || o.people || period || yearly;
  if (given.contains("--backup") &&
      (commands > 0 || o.check || !o.files.empty() || o.archive.empty() || o.csv || o.json ||
       !o.output.empty() || o.init))
    return o.archive.empty() ? "--backup needs --archive"
                             : "--backup FILE goes with --archive alone";
  if (given.contains("--backup")) return "";  // --archive A --backup FILE
  if (o.check && (commands > 0 || !o.files.empty() || o.archive.empty() || o.csv || o.json))
    return o.archive.empty() ? "--check needs --archive"
                             : "--check goes with --archive alone (and -o)";
  if (o.check) return "";  // --archive A --check [-o FILE]: nothing else to weigh
  if (commands > 1)
    return "--list, --people, --period, --report, --year-summary, --alerts and --chart go one at "
           "a time";
  if (o.networkArchiveAllowed && o.archive.empty() && o.copyFrom.empty())
    return "--allow-network-archive goes with --archive or --copy-archive";
  if (o.wide && (!o.summaryYear || o.csv)) return "--wide goes with --year-summary as text";
  if (levels && !yearly)
    return "--limit, --investigate, --unread-days and --now go with --report, --year-summary or "
           "--alerts";
  if (o.alertsYear && o.csv) return "--csv goes with --list, --people, --period or --year-summary";
  if (o.reportYear && o.csv) return "--csv goes with --list, --people, --period or --year-summary";
  if (!o.chart.empty() || !o.copyFrom.empty()) return CheckAloneCommands(o, query);
  if (yearly && o.archive.empty())
    return std::string(o.reportYear   ? "--report"
                       : o.alertsYear ? "--alerts"
                                      : "--year-summary") +
           " needs --archive";
  if (query && o.archive.empty())
    return std::string(o.list ? "--list" : o.people ? "--people" : "--period") + " needs --archive";
  if (o.dosimeter && !period) return "--dosimeter goes with --period";
  if (o.wearer && !period) return "--wearer goes with --period";
  if (given.contains("--by") && !period) return "--by goes with --period";
  if (o.csv && !query)
    return "--csv goes with --list, --people, --period or --year-summary (the export is CSV "
           "already)";
  if (!o.archive.empty() && o.json) return "--json does not go with --archive";
  if (query && !o.files.empty())
    return "--list, --people, --period, --report and --year-summary read the archive only, not "
           "files";
  if (o.init && o.archive.empty()) return "--init needs --archive";
  if (o.init && query)
    return "--init does not go with --list, --people, --period, --report or --year-summary";
  if (!query && o.files.empty() && !o.init) return "no .KEX file given";
  if (!o.archive.empty() && !query && !o.output.empty())
    return "-o does not go with an import into the archive";
  return "";
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  o = Options{};
  std::set<std::string_view> given;
  if (!ReadOptionRows(kOptionRows, args, o, given, error)) return false;
  if (o.help || o.version) return true;
  error = CheckSpreadsheet(o);
  if (!error.empty()) return false;
  // A spreadsheet or the Excel CSV of the register's lists is their CSV table.
  const bool query = ListsIdentities(o) || o.list || o.people || o.period || o.summaryYear;
  if (query && (o.csvExcel || IsXlsxPath(o.output))) o.csv = true;
  error = CheckCombination(o, given);
  return error.empty();
}

const char* HelpText() {
  return R"(Usage: dozimetar-export [-o FILE[.xlsx]] [--json|--csv-excel] FILE.KEX|FOLDER...
       dozimetar-export --archive ARCHIVE.sqlite FILE.KEX|FOLDER...
       dozimetar-export --archive REGISTER --init [FILE.KEX...]
       dozimetar-export --copy-archive FROM TO [--init]
       dozimetar-export --archive ARCHIVE.sqlite --list|--people [--csv] [-o FILE]
       dozimetar-export --archive ARCHIVE.sqlite --period FROM..TO [--by wearer|person|dosimeter]
                        [--dosimeter N] [--wearer NAME] [--csv] [-o FILE]
       dozimetar-export --archive ARCHIVE.sqlite --report YEAR [LEVELS] [-o FILE.html]
       dozimetar-export --archive ARCHIVE.sqlite --year-summary YEAR [LEVELS] [--csv] [-o FILE]
       dozimetar-export --archive ARCHIVE.sqlite --alerts YEAR [LEVELS] [-o FILE]
       dozimetar-export --archive ARCHIVE --person-add ID NAME [--oib N]
       dozimetar-export --archive ARCHIVE --person-name ID WEARER [--from DATE]
                        [--to DATE] [--dosimeter N]
       dozimetar-export --archive ARCHIVE --reassign DOSIMETER
                        --read-out TIME|--period FROM..TO
                        --to-wearer NAME|--to-person ID --reason TEXT
       dozimetar-export --archive ARCHIVE --undo N --reason TEXT
       dozimetar-export --archive ARCHIVE --persons|--corrections|--assignments
                        [--dosimeter N] [--csv] [-o FILE]
       dozimetar-export --chart FILE.KEX -o FILE.svg|FILE.png
       dozimetar-export --archive ARCHIVE.sqlite --check
       dozimetar-export --archive ARCHIVE.sqlite --backup FILE
Reads the .KEX data files of dosimeter read-outs: the record times, the doses
in uSv, the step since the record before and the dose rate over it.  A FOLDER
is walked for its data files, NAME.KEX and the backups NAME.KEX.~N~; only
regular files of at most 1 MiB are read.  On Windows the program expands *
and ? in file names itself, as a Linux shell does; a name that matches
nothing is an error ("*.KEX: no such file").

  -o, --output FILE   write to FILE (replaced only when written completely)
                      instead of standard output; a device or FIFO is written
                      in place, a link leads to the file it names; never an
                      input file, a .KEX or the archive; - is standard
                      output; on Windows CON is the console and NUL
                      nothing, and other device names (PRN.csv) are refused
                      -o FILE.xlsx writes a spreadsheet of any table (the
                      records, --list, --people, --period, --year-summary,
                      --persons, --corrections, --assignments): numbers as
                      numbers, times as dates in local time with the UTC
                      offset in the column after, the header row frozen
  --csv-excel         CSV that a Croatian Excel opens as it is: UTF-8 with a
                      byte order mark, ';' between fields, ',' as the decimal
                      mark (the records, or a list as with --csv)
  --json              one JSON document instead of CSV
  --archive FILE      import the files into the SQLite archive FILE (created
                      when missing); the same file twice adds nothing
                      FILE may also be a PostgreSQL register shared by
                      many desks: postgresql://USER@HOST[:PORT]/DATABASE
                      (or postgres://...), service=NAME or libpq's other
                      keywords (host=... dbname=...); libpq's settings
                      (PGPASSFILE, the password file, PGSERVICE, sslmode)
                      apply, and only --init creates or migrates such a
                      register; keep its password in the password file,
                      not on the command line
  --init              create the register, or migrate it to this program's
                      schema (on PostgreSQL: as the register's owner role)
  --copy-archive FROM TO
                      copy every read-out of the archive FROM into TO (SQLite
                      files or PostgreSQL registers, either way); what TO
                      holds already is kept, and a second copy adds nothing
  --list              one line per dosimeter in the archive
  --people            one line per wearer: the dosimeters worn, the first and
                      last time, the dose
  --period FROM..TO   the dose from FROM to TO, both included: YYYY-MM-DD (the
                      whole day) or YYYY-MM-DDThh:mm[:ss], local time unless an
                      offset follows (Z, +01:00)
  --by wearer|person|dosimeter
                      one line per wearer, per person (a name no person owns
                      stands for itself) or per dosimeter (the default)
  --dosimeter N       only dosimeter N (with --period)
  --wearer NAME       only the dose NAME wore (with --period)
  --csv               --list, --people, --period, --year-summary, --persons,
                      --corrections or --assignments as CSV
  --report YEAR       the year's dose report per wearer as one HTML page (no
                      scripts, nothing fetched; prints one wearer a page)
  --year-summary YEAR the report's figures: one row per wearer, the twelve
                      months, the year and the flags
  --alerts YEAR       every read-out of the year after which its wearer's month
                      or year reached the investigation level or the limit
  --chart FILE.KEX    a read-out's dose and dose rate over time, as SVG or PNG
                      (by the name given with -o)
  --check             read every page of the archive and check it; exit code 1
                      when it is damaged or another SQLite program rewrote it
  --backup FILE       a copy of the SQLite archive, consistent while imports
                      run and checked whole, into FILE (an earlier backup is
                      replaced, no other file)
  --wide              --year-summary's twelve months in one row (wider than
                      100 columns)
  --allow-network-archive
                      open an SQLite archive on a network file system (NFS,
                      SMB/CIFS, a network drive or \\server\share) all the
                      same, for this run: its locking does not hold there,
                      so only for an archive no other desk opens; a shared
                      register belongs on PostgreSQL
Persons and corrections (rows of their own; a read-out is never changed):
  --person-add ID NAME   a person: an identifier of the office's (unique), the
                      full name; --oib N adds the OIB (11 digits, ISO 7064
                      MOD 11,10 check digit)
  --person-name ID WEARER
                      the wearer name WEARER stands for person ID, --from
                      DATE and --to DATE (both included) or always, on
                      --dosimeter N only if given (namesakes); then
                      --people, --period --by person, --year-summary and
                      --report add up by person
  --persons           the persons with their names, and the names possibly
                      one person (differing only in diacritics, case or blanks)
  --reassign N        give dosimeter N's stretch closed by the read-out at
                      --read-out TIME, or its dose over --period FROM..TO, to
                      --to-wearer NAME or --to-person ID; --reason TEXT is
                      required; the maker is the login name (on PostgreSQL
                      the role, which must be a member of dozimetar_officer)
  --undo N            undo correction N (by another correction, with --reason)
  --corrections       every correction: who made it, when, why, in effect or not
  --assignments       each dosimeter's wearers (and persons) in time order,
                      with the read-outs that closed their stretches
  --now TIME          also: the time a change is recorded at
Names are compared in Unicode NFC (--wearer finds a name typed in any normal
form; "bez imena" is the read-outs without a name) and listed in the Croatian
order (A B C Č Ć D Dž Đ ... L Lj ... N Nj ... S Š ... Z Ž).
LEVELS, for --report and --year-summary:
  --limit MSV         the annual dose limit in mSv (default 20)
  --investigate MSV[,MONTH]
                      the investigation level in mSv for the year (default 6)
                      and for one month (default 0.5)
  --unread-days N     list dosimeters whose last read-out is more than N days
                      old (default 31)
  --now TIME          the report's time instead of the clock (YYYY-MM-DD or
                      YYYY-MM-DDThh:mm[:ss]), for reproducible reports
  --help, --version   show this text or the version

Each stretch of dose between two points of a measuring period belongs to the
wearer named by the read-out that closes it, unless a correction gives it to
another; a name a person owns adds up to that person.
A dose marked >= (lower_bound in CSV) is at least that much: the instrument's
counter saturated.  Times are written with their UTC offset; dates follow the
Gregorian calendar.  The rows of overlapping read-outs repeat in CSV and JSON:
--period totals them.

Warnings (the file is still exported) and errors (it is not) go to standard
error with the file and line.  Exit codes: 0 done, 1 a file could not be read,
imported or written, 2 wrong usage.
)";
}

}  // namespace dz::kex
