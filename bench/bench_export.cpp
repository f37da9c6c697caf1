// dozimetar-export's own work: one full data file (4064 records) read and
// written as CSV, against 50 ms; and 1000 such files imported into a fresh
// SQLite archive, one transaction a file, as the program imports them (the
// next file read and checked on a second thread), against 10 s; the same
// into a fresh register on a PostgreSQL server of the benchmark's own,
// against 20 s; 20 desks at once, each importing the same 50 files in an
// order of its own, into SQLite and into PostgreSQL; and on both full
// archives of 4,064,000 records the queries --period over all of it (by
// dosimeter and by wearer), --people and --list, each against 50 ms; and the
// yearly report of 500 wearers from an archive of the same size, against 2 s
// and 10 MB.  The files are made
// beforehand in a fresh directory under /tmp (or the directory given as the
// first argument), where the archives are written too.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/kex_file.h"
#include "export/cli/archive_run.h"
#include "export/formats/csv_output.h"
#include "export/cli/output_file.h"
#include "export/readout/data_file_read.h"
#include "export/register/postgres/postgres_archive.h"
#include "export/register/postgres/postgres_connection.h"
#include "export/readout/read_out.h"
#include "export/register/register_queries.h"
#include "export/register/year_query.h"
#include "export/formats/year_report_html.h"
#include "export/register/sqlite/sqlite_backend.h"
#include "pg_bench_server.h"
#include "platform/linux/posix_atomic_file.h"
#include "reports/data_file.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Data file `k`: dosimeter 1000 + k / 10, its measuring period k % 10 (a
// start time of its own), 4064 records one an hour with a special one now and then.
std::string DataFile(int k) {
  const std::string end = "\r\n";
  const int dosimeter = 1000 + k / 10;
  const int year = 2010 + k % 10;
  // Seven wearers, handing the dosimeters among them.
  const std::string wearer = "Radnik " + std::to_string(k % 7) + "        ";
  std::string t = end + "  Dozimetar broj: " + std::to_string(dosimeter) + end +
                  "  Korisnik: " + wearer + end + "  Startno vrijeme   : 3.1." +
                  std::to_string(year) + ". 08:00:00" + end + "  Vrijeme ocitavanja: 15.7." +
                  std::to_string(year + 1) + ". 10:00:00" + end +
                  "  Instrument je podesen na Cs137" + end;
  const int32_t last = 26 * dz::kMaxEventRecords + k;
  char dose[80];
  std::snprintf(dose, sizeof dose, "  ukupna doza: %9.1f uSv    %8d impulsa", last * 100.0 / 26214,
                last);
  t += dose + end + "  4064 zapisa u memoriji  Brojac: 4064" + end +
       "  Osjetljivost: 26214   4   1   26214   1" + end;
  for (int i = 1; i <= dz::kMaxEventRecords; ++i) {
    dz::EventRecord r;
    const int32_t total = 26 * i + (i == dz::kMaxEventRecords ? k : 0);
    r.bytes = {static_cast<uint8_t>(i >> 8),
               static_cast<uint8_t>(i),
               0,
               static_cast<uint8_t>(i % 97 == 0 ? 17 : 0),
               static_cast<uint8_t>(total >> 16),
               static_cast<uint8_t>(total >> 8),
               static_cast<uint8_t>(total),
               static_cast<uint8_t>(i % 97 == 0 ? 40 : 0)};
    t += dz::kex::DataRecordLine(i, r) + end;
  }
  return t;
}

using OpenOne = std::function<std::unique_ptr<dz::kex::ArchiveBackend>(std::string&)>;

// Every file imported into a fresh archive; the seconds, or a negative
// number when an import failed.
double ImportAll(const OpenOne& open, const std::vector<std::string>& names, long& records) {
  const auto t0 = SteadyClock::now();
  std::string reason, messages;
  auto archive = open(reason);
  if (!archive) {
    std::fprintf(stderr, "archive: %s\n", reason.c_str());
    return -1;
  }
  const dz::kex::ImportTotals totals = dz::kex::ImportAndTell(names, *archive, messages, nullptr);
  if (totals.failed) {
    std::fputs(messages.c_str(), stderr);
    return -1;
  }
  records = totals.newRecords;
  archive.reset();
  return Seconds(SteadyClock::now() - t0);
}

// kDesks desks at once, each with its own connection, each importing the
// same `names` in an order of its own: the read-outs of one dosimeter
// overlap as when several desks read the same files.  The seconds, or a
// negative number when an import failed or a record was added twice.
double ManyDesks(const OpenOne& open, const std::vector<std::string>& names) {
  constexpr int kDesks = 20;
  std::vector<long> added(kDesks, -1);
  const auto t0 = SteadyClock::now();
  std::vector<std::thread> desks;
  for (int d = 0; d < kDesks; ++d) {
    desks.emplace_back([&, d] {
      std::vector<std::string> order = names;
      std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(d)));
      std::string reason, messages;
      auto archive = open(reason);
      if (!archive) {
        std::fprintf(stderr, "desk %d: %s\n", d, reason.c_str());
        return;
      }
      const dz::kex::ImportTotals t = dz::kex::ImportAndTell(order, *archive, messages, nullptr);
      if (t.failed) {
        std::fprintf(stderr, "desk %d: %s", d, messages.c_str());
        return;
      }
      added[static_cast<size_t>(d)] = t.newRecords;
    });
  }
  for (std::thread& t : desks) t.join();
  const double seconds = Seconds(SteadyClock::now() - t0);
  long total = 0;
  for (long a : added) {
    if (a < 0) return -1;
    total += a;
  }
  if (total != static_cast<long>(names.size()) * dz::kMaxEventRecords) {
    std::fprintf(stderr, "%ld records added by the desks, %zu expected\n", total,
                 names.size() * dz::kMaxEventRecords);
    return -1;
  }
  return seconds;
}

// The register's queries on a full archive, each on a connection opened
// afresh as the program opens it: the median milliseconds of each, or an
// empty list when one failed or gave a wrong answer.
struct QueryTime {
  const char* name;
  double medianMs, worstMs;
};
std::vector<QueryTime> TimeQueries(const OpenOne& open) {
  using namespace dz::kex;
  constexpr Instant kAll = int64_t{4} << 32;
  struct Query {
    const char* name;
    bool (*run)(ArchiveBackend&, std::string&);
  } queries[] = {
      {"--period, whole archive, by dosimeter",
       [](ArchiveBackend& a, std::string& why) {
         std::vector<SpanLine> lines;
         SpanQuery q;
         q.to = kAll;
         return SpanDoses(a, q, lines, why) && lines.size() == 100;
       }},
      {"--period, whole archive, by wearer",
       [](ArchiveBackend& a, std::string& why) {
         std::vector<SpanLine> lines;
         SpanQuery q;
         q.to = kAll;
         q.by = GroupBy::Wearer;
         return SpanDoses(a, q, lines, why) && lines.size() == 7;
       }},
      {"--people",
       [](ArchiveBackend& a, std::string& why) {
         std::vector<WearerLine> lines;
         return ListWearers(a, lines, why) && lines.size() == 7;
       }},
      {"--list",
       [](ArchiveBackend& a, std::string& why) {
         std::vector<DosimeterLine> lines;
         return ListDosimeters(a, lines, why) && lines.size() == 100;
       }},
  };
  std::vector<QueryTime> times;
  for (const Query& q : queries) {
    std::vector<double> ms;
    for (int run = 0; run < 7; ++run) {
      const auto t0 = SteadyClock::now();
      std::string reason;
      auto archive = open(reason);
      if (!archive || !q.run(*archive, reason)) {
        std::fprintf(stderr, "%s: %s\n", q.name, reason.empty() ? "wrong answer" : reason.c_str());
        return {};
      }
      archive.reset();
      ms.push_back(Seconds(SteadyClock::now() - t0) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    times.push_back({q.name, ms[ms.size() / 2], ms.back()});
  }
  return times;
}

// Data file `k` of the report's archive: wearer k / 2 (500 of them) with a
// dosimeter of their own, read out twice in 2026 with a dose reset between:
// 4064 records one an hour from 5 January, and again from 1 July.
std::string ReportDataFile(int k) {
  const std::string end = "\r\n";
  const int dosimeter = 3000 + k / 2;
  const bool second = k % 2 == 1;
  char wearer[17];
  std::snprintf(wearer, sizeof wearer, "Korisnik %03d    ", k / 2);
  std::string t = end + "  Dozimetar broj: " + std::to_string(dosimeter) + end +
                  "  Korisnik: " + wearer + end +
                  "  Startno vrijeme   : " + (second ? "1.7." : "5.1.") + "2026. 08:00:00" + end +
                  "  Vrijeme ocitavanja: " + (second ? "18.12." : "24.6.") + "2026. 10:00:00" +
                  end + "  Instrument je podesen na Cs137" + end;
  const int step = 1 + k % 5;  // doses that differ from wearer to wearer
  const int32_t last = step * dz::kMaxEventRecords;
  char dose[80];
  std::snprintf(dose, sizeof dose, "  ukupna doza: %9.1f uSv    %8d impulsa", last * 100.0 / 26214,
                last);
  t += dose + end + "  4064 zapisa u memoriji  Brojac: 4064" + end +
       "  Osjetljivost: 26214   4   1   26214   1" + end;
  for (int i = 1; i <= dz::kMaxEventRecords; ++i) {
    dz::EventRecord r;
    const int32_t total = step * i;
    r.bytes = {static_cast<uint8_t>(i >> 8),
               static_cast<uint8_t>(i),
               0,
               0,
               static_cast<uint8_t>(total >> 16),
               static_cast<uint8_t>(total >> 8),
               static_cast<uint8_t>(total),
               0};
    t += dz::kex::DataRecordLine(i, r) + end;
  }
  return t;
}

// The yearly report of 500 wearers from an archive of 1000 files of 4064
// records: the figures queried, the page made and saved.  False when a
// step fails (said on standard error).
bool ReportBenchmark(const std::string& dir, dz::PosixAtomicFileWriter& files, double& seconds,
                     uintmax_t& bytes, size_t& wearers) {
  std::vector<std::string> names;
  for (int k = 0; k < 1000; ++k) {
    names.push_back(dir + "/r" + std::to_string(k) + ".KEX");
    std::string reason;
    if (!dz::kex::WriteOutput(files, names.back(), ReportDataFile(k), reason)) {
      std::fprintf(stderr, "%s: %s\n", names.back().c_str(), reason.c_str());
      return false;
    }
  }
  const std::string path = dir + "/report.sqlite";
  {
    std::string reason, messages;
    auto archive = dz::kex::OpenSqliteArchive(path, dz::kex::ArchiveAccess::Import, {}, reason);
    if (!archive) {
      std::fprintf(stderr, "report archive: %s\n", reason.c_str());
      return false;
    }
    const dz::kex::ImportTotals totals = dz::kex::ImportAndTell(names, *archive, messages, nullptr);
    if (totals.failed) {
      std::fputs(messages.c_str(), stderr);
      return false;
    }
  }
  for (const std::string& n : names) std::filesystem::remove(n);
  const auto t0 = SteadyClock::now();
  std::string reason;
  auto archive = dz::kex::OpenSqliteArchive(path, dz::kex::ArchiveAccess::Query, {}, reason);
  dz::kex::YearFigures figures;
  if (!archive || !dz::kex::QueryYearFigures(*archive, 2026, figures, reason)) {
    std::fprintf(stderr, "report archive: %s\n", reason.c_str());
    return false;
  }
  const std::string page = dz::kex::YearReportHtml(
      figures, dz::kex::Levels{}, {path, "2026-12-20T10:00:00", DOZIMETAR_VERSION});
  if (!dz::kex::WriteOutput(files, dir + "/report.html", page, reason)) {
    std::fprintf(stderr, "report.html: %s\n", reason.c_str());
    return false;
  }
  seconds = Seconds(SteadyClock::now() - t0);
  bytes = page.size();
  wearers = figures.wearers.size();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : "/tmp";
  std::string pattern = base + "/dz_bench_exportXXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  constexpr int kFiles = 1000;
  std::vector<std::string> names;
  dz::PosixAtomicFileWriter files;
  for (int k = 0; k < kFiles; ++k) {
    names.push_back(dir + "/" + std::to_string(k) + ".KEX");
    std::string reason;
    if (!dz::kex::WriteOutput(files, names.back(), DataFile(k), reason)) {
      std::fprintf(stderr, "%s: %s\n", names.back().c_str(), reason.c_str());
      return 1;
    }
  }

  // CSV of one full file: read, checked, derived, written.
  constexpr int kRuns = 15;
  std::vector<double> csv;
  uintmax_t csvBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto t0 = SteadyClock::now();
    std::string bytes, reason, text;
    dz::kex::ReadOut r;
    dz::kex::Diagnostic error;
    if (!dz::kex::ReadWholeFile(names[0], bytes, reason) ||
        !dz::kex::ReadReadOut(names[0], bytes, r, error)) {
      std::fprintf(stderr, "%s: %s%s\n", names[0].c_str(), reason.c_str(), error.text.c_str());
      return 1;
    }
    std::vector<dz::kex::ReadOut> readOuts;
    readOuts.push_back(std::move(r));
    text = dz::kex::TableCsv(dz::kex::ReadOutsTable(readOuts));
    if (!dz::kex::WriteOutput(files, dir + "/out.csv", text, reason)) {
      std::fprintf(stderr, "out.csv: %s\n", reason.c_str());
      return 1;
    }
    csv.push_back(Seconds(SteadyClock::now() - t0) * 1000);
    csvBytes = text.size();
  }
  std::sort(csv.begin(), csv.end());

  // The archive: every file read, checked, hashed and imported.
  long records = 0;
  const std::vector<std::string> fifty(names.begin(), names.begin() + 50);
  int sqliteFresh = 0;
  const OpenOne sqlite = [&](std::string& reason) {
    return dz::kex::OpenSqliteArchive(dir + "/archive" + std::to_string(sqliteFresh) + ".sqlite",
                                      dz::kex::ArchiveAccess::Import, {}, reason);
  };
  const double import = ImportAll(sqlite, names, records);
  if (import < 0) return 1;
  const auto archiveBytes = std::filesystem::file_size(dir + "/archive0.sqlite");
  const std::vector<QueryTime> sqliteQueries = TimeQueries([&](std::string& reason) {
    return dz::kex::OpenSqliteArchive(dir + "/archive0.sqlite", dz::kex::ArchiveAccess::Query, {},
                                      reason);
  });
  if (sqliteQueries.empty()) return 1;
  sqliteFresh = 1;
  const double sqliteDesks = ManyDesks(sqlite, fifty);
  if (sqliteDesks < 0) return 1;

  // The same on a PostgreSQL server of the benchmark's own, each run into a
  // fresh register.
  bench::PgBenchServer server;
  std::string reason;
  if (!server.Start(DOZIMETAR_SOURCE_DIR "/tests/e2e/pg_server.py", reason)) {
    std::fprintf(stderr, "PostgreSQL: %s\n", reason.c_str());
    return 1;
  }
  auto fresh = [&](const std::string& database) -> OpenOne {
    dz::kex::PgConnection admin;
    std::string why;
    if (!admin.Connect(server.Uri("postgres"), why) ||
        !admin.Exec("CREATE DATABASE " + database, why))
      std::fprintf(stderr, "PostgreSQL: %s\n", why.c_str());
    // The first to open it makes it a register (--init), as its owner would.
    auto made = std::make_shared<std::atomic<bool>>(false);
    return [&server, database, made](std::string& why) {
      return dz::kex::OpenPostgresArchive(server.Uri(database), !made->exchange(true), why);
    };
  };
  long pgRecords = 0;
  const OpenOne pgFull = fresh("bench_import");
  const double pgImport = ImportAll(pgFull, names, pgRecords);
  if (pgImport < 0 || pgRecords != records) return 1;
  const std::vector<QueryTime> pgQueries = TimeQueries(pgFull);
  if (pgQueries.empty()) return 1;
  const OpenOne desks = fresh("bench_desks");
  std::string why;
  if (!desks(why)) {
    std::fprintf(stderr, "PostgreSQL: %s\n", why.c_str());
    return 1;
  }
  const double pgDesks = ManyDesks(desks, fifty);
  if (pgDesks < 0) return 1;
  double reportSeconds = 0;
  uintmax_t reportBytes = 0;
  size_t reportWearers = 0;
  if (!ReportBenchmark(dir, files, reportSeconds, reportBytes, reportWearers)) return 1;
  std::filesystem::remove_all(dir);

  std::printf("files in %s; %ld records imported, archive of %.1f MB\n", base.c_str(), records,
              static_cast<double>(archiveBytes) / 1e6);
  const double csvLimit = 50.0, importLimit = 10.0, pgLimit = 20.0;
  const double median = csv[csv.size() / 2];
  std::printf("%-34s median %7.2f ms (worst %7.2f ms, %ju bytes)  limit %5.1f ms  ratio %.3f\n",
              "CSV of one 4064-record file", median, csv.back(), csvBytes, csvLimit,
              median / csvLimit);
  std::printf("%-34s %8.2fs %8.2fs %8.3f\n", "1000 files of 4064 records, archive", import,
              importLimit, import / importLimit);
  std::printf("%-34s %8.2fs %8.3f (against that import)\n", "20 desks x the same 50, archive",
              sqliteDesks, sqliteDesks / import);
  std::printf("%-34s %8.2fs %8.2fs %8.3f\n", "1000 files of 4064 records, PostgreSQL", pgImport,
              pgLimit, pgImport / pgLimit);
  std::printf("%-34s %8.2fs %8.3f (against that import)\n", "20 desks x the same 50, PostgreSQL",
              pgDesks, pgDesks / pgImport);
  // The 50 ms are the SQLite archive's, on the desk; a PostgreSQL register
  // answers over the network, and its figures are shown against them.
  const double queryLimit = 50.0;
  bool queriesFit = true;
  for (size_t i = 0; i < sqliteQueries.size(); ++i) {
    const QueryTime& q = sqliteQueries[i];
    std::printf("%-50s median %7.2f ms (worst %7.2f ms)  limit %5.1f ms  ratio %.3f\n",
                (std::string(q.name) + ", archive").c_str(), q.medianMs, q.worstMs, queryLimit,
                q.medianMs / queryLimit);
    queriesFit = queriesFit && q.medianMs <= queryLimit;
  }
  for (size_t i = 0; i < pgQueries.size() && i < sqliteQueries.size(); ++i) {
    const QueryTime& q = pgQueries[i];
    std::printf("%-50s %7.2fms %8.3f (against the archive's)\n",
                (std::string(q.name) + ", PostgreSQL").c_str(), q.medianMs,
                q.medianMs / sqliteQueries[i].medianMs);
  }
  const double reportLimit = 2.0, reportSizeLimit = 10e6;
  std::printf("%-34s %8.2fs %8.2fs %8.3f (%zu wearers, %.2f MB against %.0f MB: %.3f)\n",
              "yearly report of the 4,064,000", reportSeconds, reportLimit,
              reportSeconds / reportLimit, reportWearers, static_cast<double>(reportBytes) / 1e6,
              reportSizeLimit / 1e6, static_cast<double>(reportBytes) / reportSizeLimit);
  const bool reportFits =
      reportSeconds <= reportLimit && reportBytes <= reportSizeLimit && reportWearers == 500;
  return median <= csvLimit && import <= importLimit && pgImport <= pgLimit && queriesFit &&
                 reportFits
             ? 0
             : 1;
}
