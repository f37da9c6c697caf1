/*
 * Runs an archive command from the options to an exit code. RunArchive settles backup and check
 * first, then opens the archive through OpenArchiveTarget and hands it to one command: identity
 * change, identity list, yearly report, query or import. A query gathers lines from the register,
 * shapes them as a Table for CSV or as padded text, and writes the outcome once, at the end; an
 * import collects a report for standard output. Errors and warnings gather in the shared
 * `messages`, while the waiting line and the archive's notice go straight to standard error.
 */
#include "export/cli/archive_run.h"

#include <cstdio>

#include "export/cli/backup_run.h"
#include "export/cli/export_run.h"
#include "export/cli/identities_lists.h"
#include "export/cli/identities_run.h"
#include "export/cli/input_files.h"
#include "export/cli/output_file.h"
#include "export/cli/standard_stream.h"
#include "export/cli/table_output.h"
#include "export/cli/year_run.h"
#include "export/formats/csv_output.h"
#include "export/readout/local_time.h"
#include "export/register/backend_registry.h"
#include "export/register/likely_splits.h"
#include "export/register/register_queries.h"
#include "text/format.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

// `text` padded with blanks to `width` characters (UTF-8 counted by characters).
std::string Padded(const std::string& text, size_t width) {
  // A UTF-8 continuation byte has the top bits 10, so masking with 0xC0 leaves 0x80 and it adds
  // nothing. "Ž" is C5 BD: C5 counts 1, BD counts 0. Counting bytes instead would shift the
  // columns after a name with diacritics.
  size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  // A text of `width` characters or more comes back whole, not cut: a long name pushes its line to
  // the right but stays readable.
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

// A dose in `width` characters, ">=" before it when it is a lower bound.
std::string DoseText(const Dose& d, int width) {
  // The mark takes two of the characters, so both forms fill the same column: at width 12 the
  // number after ">=" gets 10.
  return d.lowerBound ? ">=" + FormatReal(d.usv, width - 2, 4) : FormatReal(d.usv, width, 4);
}

// An empty time reads "-" in the text list; the CSV list hands the optional itself to TimeCell.
std::string TimeOrDash(const std::optional<Instant>& at) {
  return at ? IsoLocal(*at) : "-";
}

// SpanText puts this under the lines once, when at least one of them shows an instrument figure.
constexpr const char* kRecalibratedNote =
    "instrument: the dose as the instrument counts it, all its impulses at the factor C of its "
    "latest read-out; factor C changed within a measuring period, and the register values each "
    "stretch at the factor of the read-out that closes it\n";

// SpanText puts this under the lines once, when the dose of at least one of them is marked
// estimated.
constexpr const char* kEstimatedNote =
    "estimated: part of the dose came after the last record of a full event memory, which "
    "keeps no time for it; it is spread over the time up to the read-out\n";

// The cells of a row follow the order of the column names above them; a new column needs its name
// and its cell at the same place.
Table ListTable(const std::vector<DosimeterLine>& lines) {
  Table t{"dosimeters",
          {"dosimeter", "user", "first_record", "last_record", "read_outs", "total_dose_usv",
           "lower_bound"},
          {}};
  for (const DosimeterLine& l : lines)
    t.rows.push_back({IntegerCell(l.number), TextCell(l.wearer), TimeCell(l.firstRecord),
                      TimeCell(l.lastRecord), IntegerCell(l.readOuts), DecimalCell(l.total.usv),
                      FlagCell(l.total.lowerBound)});
  return t;
}

// The widths below (9, 16, 25, 25, 9, 12, with two blanks between) are those the heading is spaced
// for; change them together.
std::string ListText(const std::vector<DosimeterLine>& lines) {
  std::string out;
  out =
      "dosimeter  user              first record               last record                "
      "read-outs      dose uSv\n";
  for (const DosimeterLine& l : lines) {
    out += FormatInt(l.number, 9) + "  " + Padded(l.wearer, 16) + "  " +
           Padded(TimeOrDash(l.firstRecord), 25) + "  " + Padded(TimeOrDash(l.lastRecord), 25) +
           "  " + FormatInt(l.readOuts, 9) + "  " + DoseText(l.total, 12) + "\n";
  }
  return out;
}

// The numbers with one blank between them: 3, 7 and 12 give "3 7 12", and an empty list gives an
// empty text.
std::string Numbers(const std::vector<int>& list) {
  std::string text;
  for (int n : list) text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

// With persons in the register, the lines say whose they are.
Table PeopleTable(const std::vector<WearerLine>& lines, bool persons) {
  Table t{"wearers", {}, {}};
  if (persons) t.columns = {"person", "oib"};
  for (const char* c :
       {"wearer", "dosimeters", "first_time", "last_time", "read_outs", "dose_usv", "lower_bound"})
    t.columns.push_back(c);
  for (const WearerLine& l : lines) {
    std::vector<Cell> row;
    if (persons) row = {TextCell(l.person), TextCell(l.oib)};
    // The range-for keeps this temporary vector alive until the loop ends, so its cells can be
    // moved into the row.
    for (Cell& c : std::vector<Cell>{TextCell(l.wearer), TextCell(Numbers(l.dosimeters)),
                                     TimeCell(l.first), TimeCell(l.last), IntegerCell(l.readOuts),
                                     DecimalCell(l.total.usv), FlagCell(l.total.lowerBound)})
      row.push_back(std::move(c));
    t.rows.push_back(std::move(row));
  }
  return t;
}

// `persons` adds a column of 10 characters and two blanks to the heading and to the lines alike.
// The oib appears in PeopleTable alone.
std::string PeopleText(const std::vector<WearerLine>& lines, bool persons) {
  std::string out;
  const auto numbers = Numbers;
  out = std::string(persons ? "person      " : "") +
        "wearer            dosimeters  first time                 last time                  "
        "read-outs      dose uSv\n";
  for (const WearerLine& l : lines) {
    if (persons) out += Padded(l.person, 10) + "  ";
    out += Padded(l.wearer, 16) + "  " + Padded(numbers(l.dosimeters), 10) + "  " +
           Padded(IsoLocal(l.first), 25) + "  " + Padded(IsoLocal(l.last), 25) + "  " +
           FormatInt(l.readOuts, 9) + "  " + DoseText(l.total, 12) + "\n";
  }
  return out;
}

// Grouped by dosimeter, a line starts with its number; grouped by wearer or person, it belongs to
// no single dosimeter and the number is left out. The conditions on the columns and those on the
// cells must stay in step, or values land under the wrong names.
Table SpanTable(const Options& o, const std::vector<SpanLine>& lines) {
  const bool named = o.byWearer || o.byPerson;
  Table t{"period", {}, {}};
  if (!named) t.columns = {"dosimeter", "user"};
  if (o.byPerson) t.columns = {"person", "oib", "wearer"};
  if (o.byWearer) t.columns = {"wearer"};
  // estimated and instrument_usv after the older columns, so that their
  // readers keep them.
  for (const char* c : {"from", "to", "dose_usv", "measuring_periods", "lower_bound", "estimated",
                        "instrument_usv"})
    t.columns.push_back(c);
  for (const SpanLine& l : lines) {
    std::vector<Cell> row;
    if (!named) row.push_back(IntegerCell(l.dosimeter));
    if (o.byPerson) row.insert(row.end(), {TextCell(l.person), TextCell(l.oib)});
    // The span's bounds come from the options and not from the line, so they repeat in every row.
    for (Cell& c : std::vector<Cell>{TextCell(l.wearer), TimeCell(o.periodFrom),
                                     TimeCell(o.periodTo), DecimalCell(l.dose.usv),
                                     IntegerCell(l.periods), FlagCell(l.dose.lowerBound),
                                     FlagCell(l.dose.estimated), DecimalCell(l.instrumentUsv)})
      row.push_back(std::move(c));
    t.rows.push_back(std::move(row));
  }
  return t;
}

// Unlike the CSV table, the text names the span once, above the lines, and explains its marks
// once, below them.
std::string SpanText(const Options& o, const std::vector<SpanLine>& lines) {
  const std::string from = IsoLocal(o.periodFrom), to = IsoLocal(o.periodTo);
  const bool named = o.byWearer || o.byPerson;
  std::string out;
  out = "dose from " + from + " to " + to + "\n" +
        (o.byPerson   ? "person      wearer                dose uSv  measuring periods\n"
         : o.byWearer ? "wearer                dose uSv  measuring periods\n"
                      : "dosimeter  user                  dose uSv  measuring periods\n");
  bool estimated = false, anyRecalibrated = false;
  for (const SpanLine& l : lines) {
    if (!named) out += FormatInt(l.dosimeter, 9) + "  ";
    if (o.byPerson) out += Padded(l.person, 10) + "  ";
    // Compared as Decimal4 writes them, the form the instrument figure is printed in: a difference
    // that vanishes in that form sets neither the mark on the line nor the note below.
    const bool recalibrated = Decimal4(l.instrumentUsv) != Decimal4(l.dose.usv);
    out += Padded(l.wearer, 16) + "  " + DoseText(l.dose, 12) + "  " + FormatInt(l.periods, 17) +
           (l.dose.estimated ? "  estimated" : "") +
           (recalibrated ? "  instrument " + Decimal4(l.instrumentUsv) : std::string()) + "\n";
    estimated = estimated || l.dose.estimated;
    anyRecalibrated = anyRecalibrated || recalibrated;
  }
  if (estimated) out += kEstimatedNote;
  if (anyRecalibrated) out += kRecalibratedNote;
  return out;
}

}  // namespace

// ImportFiles works through all the names before anything is told here. The messages and the
// report then follow the order of its results, and the totals are counted from the same list.
ImportTotals ImportAndTell(const std::vector<std::string>& names, ArchiveBackend& archive,
                           std::string& messages, std::string* report) {
  const std::vector<FileImport> imports = ImportFiles(names, archive);
  for (const FileImport& f : imports) {
    // Warnings are told before the outcome is looked at, so a file that then fails still has its
    // warnings, ahead of its error.
    for (const Diagnostic& w : f.warnings) messages += Message(f.name, w, "warning");
    if (!f.imported) {
      messages += Message(f.name, f.error, "error");
      continue;
    }
    if (report) {
      *report += f.name + ": " +
                 (f.result.known ? std::string("already in the archive, nothing added")
                                 : std::to_string(f.result.newRecords) + " records added, " +
                                       std::to_string(f.result.knownRecords) +
                                       " already in the archive from an earlier read-out") +
                 "\n";
    }
  }
  return Totals(imports);
}

// Expands the inputs, adds the earlier read-outs kept beside them, imports the lot and prints one
// report. A failed file or folder does not take back what the others brought in, but it does make
// the exit code kExitFailed.
int RunImport(const Options& o, ArchiveBackend& archive, std::string& messages) {
  std::string report;
  std::vector<FailedFile> folders;
  std::vector<std::string> backups;
  const std::vector<std::string> names = WithBackupsBeside(ExpandInputs(o.files, folders), backups);
  for (const FailedFile& f : folders) messages += Message(f.name, f.error, "error");
  if (!backups.empty()) {
    std::string list;
    for (const std::string& b : backups) list += (list.empty() ? "" : ", ") + b;
    messages +=
        "dozimetar-export: also importing the earlier read-outs kept beside the files "
        "given: " +
        list + "\n";
  }
  const ImportTotals totals = ImportAndTell(names, archive, messages, &report);
  WriteStandard(stdout, PrintableLines(report));
  // Folders that could not be expanded never became names to import, so totals.failed does not
  // count them and they are tested apart.
  return totals.failed == 0 && folders.empty() ? kExitDone : kExitFailed;
}

namespace {

// --wearer NAME found no line: the names that read the same without
// diacritics, case or blanks, if any.
std::string NearNote(ArchiveBackend& archive, const Attribution& who, const std::string& name) {
  std::vector<std::string> names;
  std::string ignored;
  // The near names are a mere addition to a note: when they cannot be read, the note goes out
  // without them and the reason is dropped.
  if (!RegisterNames(archive, who, names, ignored)) return "";
  std::string near;
  for (const std::string& n : NearNames(names, name))
    near += (near.empty() ? "" : ", ") + ("\"" + n + "\"");
  return near.empty() ? "" : "; near: " + near;
}

}  // namespace

// `ok` carries the first failure past the later steps, with its text in `reason`. A successful
// query leaves its answer in `table` for CSV or in `text` otherwise, and which of the two is set
// picks the writer at the end.
int RunQuery(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
             std::string& messages) {
  std::string reason, text;
  std::optional<Table> table;
  std::optional<Attribution> who;
  // Loaded before any branch, because the branches dereference `who` and are entered only when
  // this succeeded.
  bool ok = LoadAttribution(archive, who, reason);
  if (ok && o.list) {
    std::vector<DosimeterLine> lines;
    ok = ListDosimeters(archive, lines, reason);
    if (o.csv)
      table = ListTable(lines);
    else
      text = ListText(lines);
  } else if (ok && o.people) {
    std::vector<WearerLine> lines;
    std::vector<std::string> names;
    // The names are read only if the wearers were, so `reason` keeps the failure that came first.
    ok = ListWearers(archive, lines, reason) && RegisterNames(archive, *who, names, reason);
    if (o.csv)
      table = PeopleTable(lines, who->HasPersons());
    else
      text = PeopleText(lines, who->HasPersons());
    // The notes on likely splits are prose and go under the text form alone; the CSV output stays
    // one plain table.
    if (ok && !o.csv) text += SplitNotes(LikelySplits(names, *who), *who, ShownArchive(o.archive));
  } else if (ok) {
    SpanQuery q;
    q.from = o.periodFrom;
    q.to = o.periodTo;
    // Person is tested first, then wearer; with neither option the doses are grouped by dosimeter.
    q.by = o.byPerson ? GroupBy::Person : o.byWearer ? GroupBy::Wearer : GroupBy::Dosimeter;
    q.dosimeter = o.dosimeter;
    if (o.wearer) q.wearer = TypedWearer(*o.wearer);
    std::vector<SpanLine> lines;
    ok = SpanDoses(archive, q, lines, reason);
    // A name or number the archive does not hold is an empty answer, not an error.
    if (ok && lines.empty() && o.dosimeter) {
      messages += "dozimetar-export: " + ShownArchive(o.archive) + ": note: no dosimeter " +
                  std::to_string(*o.dosimeter) + " in the archive\n";
    }
    // The note quotes the name as it was typed, while the search for near names uses the form
    // TypedWearer gave it, the same one the query looked for.
    if (ok && lines.empty() && o.wearer) {
      messages += "dozimetar-export: " + ShownArchive(o.archive) + ": note: no wearer \"" +
                  *o.wearer + "\" in the archive" + NearNote(archive, *who, *q.wearer) + "\n";
    }
    if (o.csv)
      table = SpanTable(o, lines);
    else
      text = SpanText(o, lines);
  }
  // Tested before any writing: after a failed query the table or text built above is thrown away
  // and the output is not touched.
  if (!ok) {
    messages += "dozimetar-export: " + ShownArchive(o.archive) + ": " + reason + "\n";
    return kExitFailed;
  }
  if (!(table ? WriteTableReported(files, o, *table, messages)
              : WriteTextReported(files, o.output, text, messages)))
    return kExitFailed;
  return kExitDone;
}

// The caller owns the archive returned and must test it for null, with `reason` saying why. An
// empty `onWait` is replaced by the line on standard error below.
std::unique_ptr<ArchiveBackend> OpenArchiveTarget(const std::string& target, ArchiveAccess access,
                                                  bool init, std::string& reason,
                                                  const std::function<void()>& onWait,
                                                  bool networkAllowed) {
  // Said at once, not at the end with the other messages: the clerk sees why
  // nothing happens.
  auto waiting = [] {
    std::fputs("dozimetar-export: waiting for the archive (another import)\n", stderr);
  };
  auto archive =
      OpenArchive({target, access, init, onWait ? onWait : waiting, networkAllowed}, reason);
  // How the archive was read (a journal an interrupted import left), said
  // at once like the wait.
  if (archive && !archive->Notice().empty()) {
    WriteStandard(stderr, dz::PrintableText("dozimetar-export: " + ShownArchive(target) +
                                            ": note: " + archive->Notice()) +
                              "\n");
  }
  return archive;
}

// Backup and check come before the archive is opened here, since both work from its name. After
// that the order of the tests decides which command runs when several options are given.
int RunArchive(const Options& o, AtomicFileWriter& files, std::string& messages) {
  if (!o.backup.empty()) return RunBackup(o, messages);
  std::string reason;
  if (o.check) {
    std::string report;
    // Three outcomes: an archive that cannot be opened gives a message and no report; one that
    // opens but is not Whole still has its report written, yet ends with kExitFailed; Whole ends
    // with kExitDone.
    const ArchiveHealth health = CheckArchiveTarget(o.archive, report);
    if (health == ArchiveHealth::Unopened) {
      messages +=
          "dozimetar-export: " + ShownArchive(o.archive) + ": cannot be checked: " + report + "\n";
      return kExitFailed;
    }
    if (!WriteTextReported(files, o.output, ShownArchive(o.archive) + ": " + report + "\n",
                           messages)) {
      return kExitFailed;
    }
    return health == ArchiveHealth::Whole ? kExitDone : kExitFailed;
  }
  const bool yearly = o.reportYear || o.summaryYear || o.alertsYear;
  // Decides the access: a command that changes identities opens the archive for Import even if it
  // also asks for a list.
  const bool query =
      (o.list || o.people || o.period || yearly || ListsIdentities(o)) && !ChangesIdentities(o);
  const std::unique_ptr<ArchiveBackend> archive =
      OpenArchiveTarget(o.archive, query ? ArchiveAccess::Query : ArchiveAccess::Import, o.init,
                        reason, {}, o.networkArchiveAllowed);
  if (!archive) {
    messages += "dozimetar-export: " + ShownArchive(o.archive) + ": refused: " + reason + "\n";
    return kExitFailed;
  }
  if (ChangesIdentities(o)) return RunIdentityChange(o, *archive, messages);
  if (ListsIdentities(o)) return RunIdentityList(o, *archive, files, messages);
  // `query` is true for the yearly reports and identity lists too, so they must be taken before
  // RunQuery, which would treat them as a dose over a time span.
  if (yearly) return RunYearly(o, *archive, files, messages);
  if (query) return RunQuery(o, *archive, files, messages);
  // Opening with `init` has already done the work, so without files there is nothing left but to
  // say so; with files, the import goes on.
  if (o.init && o.files.empty()) {
    std::printf("%s: the register is ready (schema %d)\n", ShownArchive(o.archive).c_str(),
                kArchiveSchema);
    return kExitDone;
  }
  return RunImport(o, *archive, messages);
}

}  // namespace dz::kex
