/*
 * Carries out one archive command and turns its outcome into an exit code; error and warning text
 * gathers in `messages` for the caller. RunArchive settles a check first, then opens the archive
 * and hands it to RunQuery or RunImport. An import reads, checks and hashes the next file on a
 * second thread while the current one goes into the archive, so archive calls stay on one thread
 * and in the order of the names. A query builds its whole text in memory before a single write, so
 * a failed query leaves no partial output.
 */
#include "export/archive_run.h"

#include <cstdio>
#include <future>

#include "export/csv_output.h"
#include "export/export_run.h"
#include "export/input_files.h"
#include "export/output_file.h"
#include "export/postgres_archive.h"
#include "export/postgres_target.h"
#include "export/sha256.h"
#include "export/standard_stream.h"
#include "platform/format.h"
#include "platform/utf8.h"

namespace dz::kex {
namespace {

// `text` padded with blanks to `width` characters (UTF-8 counted by characters).
std::string Padded(const std::string& text, size_t width) {
  size_t characters = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
  // once. "Šime" has 5 bytes but 4 characters and gets 12 blanks at width 16; counting bytes would
  // pull the next column one place left.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  // Text that is too long is kept whole, at the cost of alignment. The comparison also keeps the
  // unsigned subtraction from wrapping round to a huge blank count.
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

std::string ListText(const std::vector<DosimeterLine>& lines, bool csv) {
  std::string out;
  if (csv) {
    out = "dosimeter,user,first_record,last_record,read_outs,total_dose_usv\r\n";
    for (const DosimeterLine& l : lines) {
      out += std::to_string(l.number) + ',';
      // The user name is free text and the one field that may need quoting, so it alone goes
      // through AppendCsvField. Unknown record times stay empty fields here, where the table below
      // shows "-".
      AppendCsvField(l.user, out);
      out += ',' + l.firstRecord + ',' + l.lastRecord + ',' + std::to_string(l.readOuts) + ',' +
             Decimal4(l.totalUsv) + "\r\n";
    }
    return out;
  }
  out =
      "dosimeter  user              first record         last record          read-outs"
      "      dose uSv\n";
  for (const DosimeterLine& l : lines) {
    // The widths 9, 16, 19, 19, 9 and 12, with two blanks between them, match the heading above;
    // change both together.
    out += FormatInt(l.number, 9) + "  " + Padded(l.user, 16) + "  " +
           Padded(l.firstRecord.empty() ? "-" : l.firstRecord, 19) + "  " +
           Padded(l.lastRecord.empty() ? "-" : l.lastRecord, 19) + "  " + FormatInt(l.readOuts, 9) +
           "  " + FormatReal(l.totalUsv, 12, 4) + "\n";
  }
  return out;
}

std::string SpanText(const Options& o, const std::vector<SpanDose>& doses, bool csv) {
  std::string out;
  if (csv) {
    out = "dosimeter,user,from,to,dose_usv,measuring_periods\r\n";
    for (const SpanDose& d : doses) {
      out += std::to_string(d.number) + ',';
      AppendCsvField(d.user, out);
      out += ',' + o.periodFrom + ',' + o.periodTo + ',' + Decimal4(d.doseUsv) + ',' +
             std::to_string(d.periods) + "\r\n";
    }
    return out;
  }
  out = "dose from " + o.periodFrom + " to " + o.periodTo + "\n" +
        "dosimeter  user                  dose uSv  measuring periods\n";
  for (const SpanDose& d : doses) {
    // Widths 9, 16, 12 and 17 follow the heading, whose last column is as wide as the words
    // "measuring periods".
    out += FormatInt(d.number, 9) + "  " + Padded(d.user, 16) + "  " +
           FormatReal(d.doseUsv, 12, 4) + "  " + FormatInt(d.periods, 17) + "\n";
  }
  return out;
}

}  // namespace

namespace {

// A file read, checked and hashed, ready for the archive.
struct Prepared {
  std::string name;
  bool ok = false;
  Diagnostic error;
  ReadOut readOut;
  std::string hash;
};

// Runs on the second thread, so it touches nothing shared: even its error travels back in the
// result, and ImportFiles adds it to the messages in file order. The hash covers the raw bytes,
// not the parsed read-out, because the archive recognises a repeated import by file content.
Prepared Prepare(const std::string& name) {
  Prepared p;
  p.name = name;
  std::string bytes, reason;
  if (!ReadWholeFile(name, bytes, reason)) {
    p.error = {0, "cannot be read: " + reason};
    return p;
  }
  p.ok = ReadReadOut(name, bytes, p.readOut, p.error);
  if (p.ok) p.hash = Sha256Hex(bytes);
  return p;
}

}  // namespace

ImportTotals ImportFiles(const std::vector<std::string>& names, Archive& archive,
                         std::string& messages, std::string* report) {
  ImportTotals totals;
  std::future<Prepared> next;
  // With no names the future stays invalid, but the loop below then never calls get() on it.
  if (!names.empty()) next = std::async(std::launch::async, Prepare, names.front());
  for (size_t i = 0; i < names.size(); ++i) {
    Prepared p = next.get();
    // The next file must be started before the error branches below: a `continue` that skipped
    // this would leave the following round calling get() on a spent future. Starting just one
    // ahead also bounds memory to about two files, the one being imported and the one being
    // prepared.
    if (i + 1 < names.size()) next = std::async(std::launch::async, Prepare, names[i + 1]);
    ++totals.files;
    if (!p.ok) {
      messages += Message(p.name, p.error, "error");
      ++totals.failed;
      // A bad file costs only itself; the rest are still imported. It counts in both `files` and
      // `failed`.
      continue;
    }
    for (const Diagnostic& w : p.readOut.warnings) messages += Message(p.name, w, "warning");
    ImportResult result;
    std::string reason;
    if (!archive.Import(p.readOut, p.hash, result, reason)) {
      messages +=
          Message(p.name, {0, "not imported, the archive is as it was: " + reason}, "error");
      ++totals.failed;
      continue;
    }
    // `known` counts files, `knownRecords` counts records. A file that adds 10 records and finds
    // 90 from an overlapping read-out raises newRecords by 10 and knownRecords by 90, and leaves
    // `known` alone.
    totals.known += result.known ? 1 : 0;
    totals.newRecords += result.newRecords;
    totals.knownRecords += result.knownRecords;
    // The report is optional, and files that failed never reach this point, so they appear in the
    // messages only.
    if (report) {
      *report += p.name + ": " +
                 (result.known ? std::string("already in the archive, nothing added")
                               : std::to_string(result.newRecords) + " records added, " +
                                     std::to_string(result.knownRecords) +
                                     " already in the archive from an earlier read-out") +
                 "\n";
    }
  }
  return totals;
}

int RunImport(const Options& o, Archive& archive, std::string& messages) {
  std::string report;
  std::vector<FailedFile> folders;
  const std::vector<std::string> names = ExpandInputs(o.files, folders);
  for (const FailedFile& f : folders) messages += Message(f.name, f.error, "error");
  const ImportTotals totals = ImportFiles(names, archive, messages, &report);
  WriteStandard(stdout, PrintableLines(report));
  // An input that could not be expanded fails the run even when every file found was imported;
  // those imports stay in the archive.
  return totals.failed == 0 && folders.empty() ? kExitDone : kExitFailed;
}

int RunQuery(const Options& o, Archive& archive, AtomicFileWriter& files, std::string& messages) {
  std::string reason, text;
  if (o.list) {
    std::vector<DosimeterLine> lines;
    if (!archive.List(lines, reason)) {
      messages += "dozimetar-export: " + ShownTarget(o.archive) + ": " + reason + "\n";
      return kExitFailed;
    }
    text = ListText(lines, o.csv);
  } else {
    std::vector<SpanDose> doses;
    if (!archive.Span(o.periodFrom, o.periodTo, o.dosimeter, doses, reason)) {
      messages += "dozimetar-export: " + ShownTarget(o.archive) + ": " + reason + "\n";
      return kExitFailed;
    }
    // Only a dosimeter asked for by number must exist. Without one, an empty result is a valid
    // answer and gives just the headings.
    if (o.dosimeter && doses.empty()) {
      messages += "dozimetar-export: " + ShownTarget(o.archive) + ": no dosimeter " +
                  std::to_string(*o.dosimeter) + " in the archive\n";
      return kExitFailed;
    }
    text = SpanText(o, doses, o.csv);
  }
  if (!WriteOutput(files, o.output, text, reason)) {
    messages +=
        "dozimetar-export: " + (o.output.empty() ? std::string("standard output") : o.output) +
        ": cannot be written: " + reason + "\n";
    return kExitFailed;
  }
  return kExitDone;
}

int RunArchive(const Options& o, AtomicFileWriter& files, std::string& messages) {
  std::string reason;
  if (o.check && IsPostgresTarget(o.archive)) {
    // The server keeps its own pages (and their checksums, where the cluster
    // has them): pg_amcheck is the tool for a register there.
    messages += "dozimetar-export: " + ShownTarget(o.archive) +
                ": cannot be checked: --check is for an SQLite archive; a PostgreSQL register is "
                "checked on its server (pg_amcheck)\n";
    return kExitFailed;
  }
  // Handled before the opening below, because import access would create a missing archive instead
  // of reporting it.
  if (o.check) {
    std::string report;
    const ArchiveHealth health = CheckArchive(o.archive, report);
    if (health == ArchiveHealth::Unopened) {
      messages += "dozimetar-export: " + o.archive + ": cannot be checked: " + report + "\n";
      return kExitFailed;
    }
    if (!WriteOutput(files, o.output, o.archive + ": " + report + "\n", reason)) {
      messages += "dozimetar-export: " + o.output + ": cannot be written: " + reason + "\n";
      return kExitFailed;
    }
    // Damage is a finding, not a failure to check: the report has been written as usual, and only
    // the exit code tells a calling script that the archive is not whole.
    return health == ArchiveHealth::Whole ? kExitDone : kExitFailed;
  }
  // Neither a list nor a period means an import. This also selects the access, so a query on a
  // mistyped SQLite path cannot create an archive there.
  const bool query = o.list || !o.periodFrom.empty();
  // Said at once, not at the end with the other messages: the clerk sees why
  // nothing happens.
  auto waiting = [] {
    std::fputs("dozimetar-export: waiting for the archive (another import)\n", stderr);
  };
  // A PostgreSQL register is created only when asked (--init): a mistyped
  // database name must not become a new register beside the office's.
  const std::unique_ptr<Archive> archive =
      IsPostgresTarget(o.archive)
          ? OpenPostgresArchive(o.archive, o.init, reason)
          : OpenArchive(o.archive, query ? ArchiveAccess::Query : ArchiveAccess::Import, waiting,
                        reason);
  if (!archive) {
    messages += "dozimetar-export: " + ShownTarget(o.archive) + ": refused: " + reason + "\n";
    return kExitFailed;
  }
  if (query) return RunQuery(o, *archive, files, messages);
  // Init without files ends here, since opening has already done the work; init with files goes on
  // to import them.
  if (o.init && o.files.empty()) {
    std::printf("%s: the register is ready (schema %d)\n", ShownTarget(o.archive).c_str(),
                kArchiveSchema);
    return kExitDone;
  }
  return RunImport(o, *archive, messages);
}

}  // namespace dz::kex
