#include "export/cli/options.h"

#include <cstdio>

#include "export/readout/local_time.h"
#include "export/cli/period_input.h"
#include "export/register/year_figures.h"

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

// A dose level in mSv: a plain decimal number above 0, at most 10 Sv.
std::optional<double> Level(const std::string& s) {
  if (s.empty() || s.size() > 12) return std::nullopt;
  int dots = 0;
  for (char c : s) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return std::nullopt;
  }
  if (dots > 1 || s == ".") return std::nullopt;
  const double v = std::stod(s);
  if (v <= 0 || v > 10000) return std::nullopt;
  return v;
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

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  o = Options{};
  bool byGiven = false;
  bool onlyFiles = false;
  bool levels = false;  // --limit, --investigate, --unread-days or --now
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
      o.files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "-o" || a == "--output") {
      if (!value(o.output)) return false;
      if (o.output.empty()) {
        error = a + " needs a file name (without -o the output goes to standard output)";
        return false;
      }
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--archive") {
      if (!value(o.archive)) return false;
      if (o.archive.empty()) {
        error = "--archive needs a file name or a PostgreSQL connection";
        return false;
      }
    } else if (a == "--init") {
      o.init = true;
    } else if (a == "--copy-archive") {
      if (!value(o.copyFrom) || !value(o.copyTo)) {
        error = "--copy-archive takes two archives: FROM TO";
        return false;
      }
      if (o.copyFrom.empty() || o.copyTo.empty()) {
        error = "--copy-archive needs a file name or a PostgreSQL connection, twice";
        return false;
      }
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--people") {
      o.people = true;
    } else if (a == "--period") {
      std::string range;
      if (!value(range)) return false;
      if (!ParsePeriod(range, o.periodFrom, o.periodTo, error)) return false;
      o.period = true;
    } else if (a == "--by") {
      std::string by;
      if (!value(by)) return false;
      if (by != "wearer" && by != "dosimeter") {
        error = "--by takes wearer or dosimeter: " + by;
        return false;
      }
      o.byWearer = by == "wearer";
      byGiven = true;
    } else if (a == "--wearer") {
      std::string name;
      if (!value(name)) return false;
      o.wearer = name;
    } else if (a == "--report" || a == "--year-summary") {
      std::string y;
      if (!value(y)) return false;
      const auto year = Year(y);
      if (!year) {
        error = a + " takes a year from 1900 to 2155: " + y;
        return false;
      }
      (a == "--report" ? o.reportYear : o.summaryYear) = *year;
    } else if (a == "--chart") {
      if (!value(o.chart)) return false;
      if (o.chart.empty()) {
        error = "--chart needs a .KEX file";
        return false;
      }
    } else if (a == "--limit") {
      std::string v;
      if (!value(v)) return false;
      const auto level = Level(v);
      if (!level) {
        error = "--limit takes a dose in mSv above 0: " + v;
        return false;
      }
      o.limitMsv = *level;
      levels = true;
    } else if (a == "--investigate") {
      std::string v;
      if (!value(v)) return false;
      const size_t comma = v.find(',');
      const auto year = Level(v.substr(0, comma));
      const auto month =
          comma == std::string::npos ? std::optional<double>(0.5) : Level(v.substr(comma + 1));
      if (!year || !month) {
        error =
            "--investigate takes a yearly dose in mSv above 0, and after a comma a monthly "
            "one: " +
            v;
        return false;
      }
      o.investigateMsv = *year;
      o.investigateMonthMsv = *month;
      levels = true;
    } else if (a == "--unread-days") {
      std::string n;
      if (!value(n)) return false;
      if (n.empty() || n.size() > 5 || !AllDigits(n, 0, n.size())) {
        error = "--unread-days takes a number of days: " + n;
        return false;
      }
      o.unreadDays = std::stoi(n);
      levels = true;
    } else if (a == "--now") {
      std::string t;
      if (!value(t)) return false;
      const auto instant = ParseReportNow(t);
      if (!instant) {
        error = "--now takes YYYY-MM-DD or YYYY-MM-DDThh:mm[:ss]: " + t;
        return false;
      }
      o.now = *instant;
      levels = true;
    } else if (a == "--dosimeter") {
      std::string n;
      if (!value(n)) return false;
      if (n.empty() || n.size() > 5 || !AllDigits(n, 0, n.size()) || std::stoi(n) > 65535) {
        error = "--dosimeter takes a number from 0 to 65535: " + n;
        return false;
      }
      o.dosimeter = std::stoi(n);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.help || o.version) return true;
  const bool period = o.period;
  const bool yearly = o.reportYear || o.summaryYear;
  const int commands = (o.list ? 1 : 0) + (o.people ? 1 : 0) + (period ? 1 : 0) +
                       (o.reportYear ? 1 : 0) + (o.summaryYear ? 1 : 0) + (o.chart.empty() ? 0 : 1);
  const bool query = o.list || o.people || period || yearly;
  if (o.check && (commands > 0 || !o.files.empty() || o.archive.empty() || o.csv || o.json)) {
    error = o.archive.empty() ? "--check needs --archive"
                              : "--check goes with --archive alone (and -o)";
  } else if (o.check) {
    // --archive A --check [-o FILE]: nothing else to weigh
  } else if (commands > 1) {
    error = "--list, --people, --period, --report, --year-summary and --chart go one at a time";
  } else if (levels && !yearly) {
    error = "--limit, --investigate, --unread-days and --now go with --report or --year-summary";
  } else if (o.reportYear && o.csv) {
    error = "--csv goes with --list, --people, --period or --year-summary";
  } else if (!o.chart.empty()) {
    if (!o.archive.empty() || o.json || o.csv || o.dosimeter || !o.files.empty())
      error = "--chart takes one .KEX file and -o FILE.svg or FILE.png, nothing else";
    else if (o.output.size() < 5 || (o.output.compare(o.output.size() - 4, 4, ".svg") != 0 &&
                                     o.output.compare(o.output.size() - 4, 4, ".png") != 0 &&
                                     o.output.compare(o.output.size() - 4, 4, ".SVG") != 0 &&
                                     o.output.compare(o.output.size() - 4, 4, ".PNG") != 0))
      error = "--chart needs -o FILE.svg or -o FILE.png";
    return error.empty();
  } else if (!o.copyFrom.empty()) {
    if (!o.archive.empty() || query || o.check || o.json || o.csv || !o.files.empty() ||
        !o.output.empty())
      error = "--copy-archive FROM TO goes alone (with --init to create a register TO)";
    return error.empty();
  } else if (yearly && o.archive.empty()) {
    error = std::string(o.reportYear ? "--report" : "--year-summary") + " needs --archive";
  } else if (query && o.archive.empty()) {
    error = std::string(o.list     ? "--list"
                        : o.people ? "--people"
                                   : "--period") +
            " needs --archive";
  } else if (o.dosimeter && !period) {
    error = "--dosimeter goes with --period";
  } else if (o.wearer && !period) {
    error = "--wearer goes with --period";
  } else if (byGiven && !period) {
    error = "--by goes with --period";
  } else if (o.csv && !query) {
    error =
        "--csv goes with --list, --people, --period or --year-summary (the export is CSV "
        "already)";
  } else if (!o.archive.empty() && o.json) {
    error = "--json does not go with --archive";
  } else if (query && !o.files.empty()) {
    error =
        "--list, --people, --period, --report and --year-summary read the archive only, not "
        "files";
  } else if (o.init && o.archive.empty()) {
    error = "--init needs --archive";
  } else if (o.init && query) {
    error = "--init does not go with --list, --people, --period, --report or --year-summary";
  } else if (!query && o.files.empty() && !o.init) {
    error = "no .KEX file given";
  } else if (!o.archive.empty() && !query && !o.output.empty()) {
    error = "-o does not go with an import into the archive";
  }
  return error.empty();
}

const char* HelpText() {
  return R"(Usage: dozimetar-export [-o FILE] [--json] FILE.KEX|FOLDER...
       dozimetar-export --archive ARCHIVE.sqlite FILE.KEX|FOLDER...
       dozimetar-export --archive REGISTER --init [FILE.KEX...]
       dozimetar-export --copy-archive FROM TO [--init]
       dozimetar-export --archive ARCHIVE.sqlite --list|--people [--csv] [-o FILE]
       dozimetar-export --archive ARCHIVE.sqlite --period FROM..TO [--by wearer|dosimeter]
                        [--dosimeter N] [--wearer NAME] [--csv] [-o FILE]
       dozimetar-export --archive ARCHIVE.sqlite --report YEAR [LEVELS] [-o FILE.html]
       dozimetar-export --archive ARCHIVE.sqlite --year-summary YEAR [LEVELS] [--csv] [-o FILE]
       dozimetar-export --chart FILE.KEX -o FILE.svg|FILE.png
       dozimetar-export --archive ARCHIVE.sqlite --check
Reads the .KEX data files of dosimeter read-outs: the record times, the doses
in uSv, the step since the record before and the dose rate over it.  A FOLDER
is walked for its data files, NAME.KEX and the backups NAME.KEX.~N~; only
regular files of at most 1 MiB are read.

  -o, --output FILE   write to FILE (replaced only when written completely)
                      instead of standard output; a device or FIFO is written
                      in place, a link leads to the file it names; never an
                      input file, a .KEX or the archive
  --json              one JSON document instead of CSV
  --archive FILE      import the files into the SQLite archive FILE (created
                      when missing); the same file twice adds nothing
                      FILE may also be a PostgreSQL register shared by
                      many desks: postgresql://USER@HOST[:PORT]/DATABASE
                      (or postgres://...) or service=NAME; libpq's settings
                      (PGPASSFILE, the password file, PGSERVICE, sslmode)
                      apply, and only --init creates or migrates such a
                      register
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
  --by wearer|dosimeter  one line per wearer or per dosimeter (the default)
  --dosimeter N       only dosimeter N (with --period)
  --wearer NAME       only the dose NAME wore (with --period)
  --csv               --list, --people, --period or --year-summary as CSV
  --report YEAR       the year's dose report per wearer as one HTML page (no
                      scripts, nothing fetched; prints one wearer a page)
  --year-summary YEAR the report's figures: one row per wearer, the twelve
                      months, the year and the flags
  --chart FILE.KEX    a read-out's dose and dose rate over time, as SVG or PNG
                      (by the name given with -o)
  --check             read every page of the archive and check it; exit code 1
                      when it is damaged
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
wearer named by the read-out that closes it.  A dose marked >= (lower_bound
in CSV) is at least that much: the instrument's counter saturated.  Times are
written with their UTC offset; dates follow the Gregorian calendar.  The rows
of overlapping read-outs repeat in CSV and JSON: --period totals them.

Warnings (the file is still exported) and errors (it is not) go to standard
error with the file and line.  Exit codes: 0 done, 1 a file could not be read,
imported or written, 2 wrong usage.
)";
}

}  // namespace dz::kex
