/*
 * Carries out one change to the register of persons and corrections, or prints one of its lists.
 * Both entry points first load an Attribution, a picture of the register as it stood at the start,
 * and the checks of a change are made against it before a row is added through the backend. A
 * change is confirmed on standard output only after the backend has accepted it. Refusals go
 * through one helper into the messages, and the result becomes the exit code.
 */
#include "export/cli/identities_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "export/cli/export_run.h"
#include "export/cli/identities_lists.h"
#include "export/cli/output_file.h"
#include "export/cli/standard_stream.h"
#include "export/cli/table_output.h"
#include "export/readout/local_time.h"
#include "export/register/backend_registry.h"
#include "export/register/likely_splits.h"
#include "export/register/register_queries.h"
#include "export/register/year_figures.h"
#include "platform/file_access.h"
#include "text/latin_letters.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

// The time the change is recorded at: --now, or the clock.
Instant NowOf(const Options& o) {
  CivilTime t;
  // A --now text that does not parse is passed over in favour of the clock. The fields are read as
  // local time and converted to an Instant.
  if (!o.now.empty() && ParseIsoFields(o.now, t)) return LocalToInstant(SecondsFromCivil(t));
  return static_cast<Instant>(std::time(nullptr));
}

// Returns false in every case, so that a command can report and leave in one statement: return
// Fail(...).
bool Fail(const Options& o, const std::string& reason, std::string& messages) {
  messages += "dozimetar-export: " + ShownArchive(o.archive) + ": " + reason + "\n";
  return false;
}

// Words for a range with optional ends: both give "from A to B", only the first "from A on", only
// the second "until B", and neither "at any time".
std::string Span(const std::optional<Instant>& from, const std::optional<Instant>& to) {
  if (!from && !to) return "at any time";
  return (from ? "from " + IsoLocal(*from) : std::string("until")) +
         (to ? (from ? " to " : " ") + IsoLocal(*to) : std::string(" on"));
}

std::string OnDosimeter(const std::optional<int>& dosimeter) {
  return dosimeter ? " on dosimeter " + std::to_string(*dosimeter) : "";
}

bool AddPersonCommand(const Options& o, ArchiveBackend& a, const Attribution& who,
                      std::string& messages) {
  if (who.FindPerson(o.personId))
    return Fail(o, "person " + o.personId + " is in the register already", messages);
  // An OIB may belong to one person only. An empty one is not compared, so any number of persons
  // can be without it.
  for (const Person& p : who.All().persons)
    if (!o.oib.empty() && p.oib == o.oib)
      return Fail(o, "OIB " + o.oib + " is person " + p.id + "'s already", messages);
  // The full name is brought to NFC before it is stored, so that a letter typed as one character
  // or as letter plus accent is kept in one form.
  Person p{o.personId, ToNfc(o.fullName), o.oib, NowOf(o), LoginName()};
  std::string reason;
  if (!a.AddPerson(p, reason)) return Fail(o, "person not added: " + reason, messages);
  WriteStandard(stdout, PrintableLines("person " + p.id + " added: " + p.fullName +
                                       (p.oib.empty() ? "" : ", OIB " + p.oib) + "\n"));
  return true;
}

bool AddNameCommand(const Options& o, ArchiveBackend& a, const Attribution& who,
                    std::string& messages) {
  const Person* person = who.FindPerson(o.personId);
  if (!person)
    return Fail(o, "no person " + o.personId + " in the register (--persons lists them)", messages);
  // The typed name goes through TypedWearer before the comparison and the same result is stored,
  // so the check and the new row use one spelling.
  const std::string wearer = TypedWearer(o.nameWearer);
  // A missing end counts as the lowest or highest Instant, which lets open ranges go through the
  // same comparison as closed ones.
  const Instant lo = o.from.value_or(INT64_MIN), hi = o.to.value_or(INT64_MAX);
  for (const PersonName& n : who.All().names) {
    // Ranges include both ends. If the name is taken until 500, a new range from 500 clashes and
    // one from 501 does not. A clash is forgiven only when both rows name a dosimeter and the two
    // differ; a row without one covers every dosimeter.
    if (n.wearer != wearer || n.to.value_or(INT64_MAX) < lo || n.from.value_or(INT64_MIN) > hi)
      continue;
    // Two people of one name: each on a dosimeter of their own.
    if (n.dosimeter && o.dosimeter && *n.dosimeter != *o.dosimeter) continue;
    // The refusal does not look at whose name it is: an overlapping range for the same person is
    // refused as well.
    return Fail(o,
                "\"" + wearer + "\" stands for person " + n.person + " " + Span(n.from, n.to) +
                    OnDosimeter(n.dosimeter) +
                    " already: a name belongs to one person at a time (on one dosimeter, with "
                    "--dosimeter N)",
                messages);
  }
  PersonName n{person->id, wearer, o.from, o.to, NowOf(o), LoginName(), o.dosimeter};
  std::string reason;
  if (!a.AddPersonName(n, reason)) return Fail(o, "name not added: " + reason, messages);
  WriteStandard(stdout, PrintableLines("\"" + wearer + "\" stands for " + person->id + " " +
                                       person->fullName + " " + Span(n.from, n.to) +
                                       OnDosimeter(n.dosimeter) + "\n"));
  return true;
}

// The read-out of `dosimeter` at `at` (its PC time, to the second).
bool FindReadOut(const Options& o, ArchiveBackend& a, int dosimeter, Instant at,
                 ReadOutPoint& found, std::string& messages) {
  PeriodFilter filter;
  filter.dosimeter = dosimeter;
  std::vector<PeriodView> periods;
  std::string reason;
  if (!a.Periods(filter, periods, reason)) return Fail(o, reason, messages);
  // Counts the matches instead of stopping at the first, because a correction must point to
  // exactly one read-out. `found` has meaning only when the result is true.
  int matches = 0;
  for (const PeriodView& p : periods)
    for (const ReadOutPoint& r : p.readOuts)
      if (p.dosimeter == dosimeter && r.readOutTime == at) {
        found = r;
        ++matches;
      }
  if (matches == 1) return true;
  return Fail(
      o,
      (matches == 0 ? "no read-out of dosimeter " : "more than one read-out of dosimeter ") +
          std::to_string(dosimeter) + " at " + IsoLocal(at) + " (--assignments --dosimeter " +
          std::to_string(dosimeter) + " lists its read-outs)",
      messages);
}

// A span given to another must hold dose of the dosimeter: a stretch of one
// of its read-outs reaches into it (a mistyped number or span is refused).
bool HasReadOutIn(const Options& o, ArchiveBackend& a, int dosimeter, Instant from, Instant to,
                  std::string& messages) {
  PeriodFilter filter;
  filter.dosimeter = dosimeter;
  std::vector<PeriodView> periods;
  std::string reason;
  if (!a.Periods(filter, periods, reason)) return Fail(o, reason, messages);
  for (const PeriodView& p : periods) {
    // A period without read-outs has no stretch that could be given away.
    if (p.dosimeter != dosimeter || p.readOuts.empty()) continue;
    // The stretch begins at the period's start time, else at its first record. With neither,
    // INT64_MAX lets the earliest point time below take its place.
    Instant first = p.startTime.value_or(p.firstRecord.value_or(INT64_MAX));
    Instant last = INT64_MIN;
    for (const ReadOutPoint& r : p.readOuts) {
      first = std::min(first, r.pointTime);
      last = std::max(last, r.pointTime);
    }
    // Both ends count. For a stretch from 100 to 200, a span from 200 to 300 is accepted and one
    // from 201 to 300 is refused.
    if (first <= to && last >= from) return true;
  }
  return Fail(o,
              "no read-out of dosimeter " + std::to_string(dosimeter) + " holds dose from " +
                  IsoLocal(from) + " to " + IsoLocal(to) + " (--assignments --dosimeter " +
                  std::to_string(dosimeter) + " shows its stretches)",
              messages);
}

bool ReassignCommand(const Options& o, ArchiveBackend& a, const Attribution& who,
                     std::string& messages) {
  Correction c;
  c.dosimeter = *o.reassign;
  if (o.toPerson && !who.FindPerson(*o.toPerson))
    return Fail(o, "no person " + *o.toPerson + " in the register (--persons lists them)",
                messages);
  c.toPerson = o.toPerson.value_or("");
  c.toWearer = o.toWearer ? TypedWearer(*o.toWearer) : "";
  std::string what;
  if (o.readOutAt) {
    ReadOutPoint r;
    if (!FindReadOut(o, a, c.dosimeter, *o.readOutAt, r, messages)) return false;
    c.kind = CorrectionKind::ReadOut;
    // The content hash ties the correction to that very read-out, while from and to both hold its
    // time; the corrections list relies on this to show a single time.
    c.readOut = r.contentHash;
    c.from = c.to = r.readOutTime;
    what = "the stretch the read-out of " + IsoLocal(r.readOutTime) + " closed (" + r.wearer + ")";
  } else {
    if (!HasReadOutIn(o, a, c.dosimeter, o.periodFrom, o.periodTo, messages)) return false;
    c.kind = CorrectionKind::Span;
    c.from = o.periodFrom;
    c.to = o.periodTo;
    what = "its dose from " + IsoLocal(c.from) + " to " + IsoLocal(c.to);
  }
  c.reason = *o.reason;
  c.madeAt = NowOf(o);
  c.madeBy = LoginName();
  std::string reason;
  // Nothing in this function sets c.number, so the confirmation reads it only after AddCorrection
  // has succeeded.
  if (!a.AddCorrection(c, reason)) return Fail(o, "no correction made: " + reason, messages);
  const Person* to = who.FindPerson(c.toPerson);
  WriteStandard(
      stdout,
      PrintableLines("correction " + std::to_string(c.number) + " by " + c.madeBy + ": dosimeter " +
                     std::to_string(c.dosimeter) + ", " + what + ", goes to " +
                     (to ? to->id + " " + to->fullName : WearerName(c.toWearer)) + "\n"));
  return true;
}

// An undo is a new row that points to the old one by number; the old correction is neither changed
// nor removed. The lists can therefore still show what was done, by whom and why.
bool UndoCommand(const Options& o, ArchiveBackend& a, const Attribution& who,
                 std::string& messages) {
  const Correction* target = nullptr;
  for (const Correction& c : who.All().corrections)
    if (c.number == *o.undo) target = &c;
  if (!target)
    return Fail(o, "no correction " + std::to_string(*o.undo) + " (--corrections lists them)",
                messages);
  Correction c;
  c.kind = CorrectionKind::Undo;
  // Dosimeter and times are copied from the correction being undone, so the new row covers the
  // same stretch. toPerson and toWearer stay empty, as an undo gives the dose to nobody new.
  c.dosimeter = target->dosimeter;
  c.undoes = target->number;
  c.from = target->from;
  c.to = target->to;
  c.reason = *o.reason;
  c.madeAt = NowOf(o);
  c.madeBy = LoginName();
  std::string reason;
  if (!a.AddCorrection(c, reason)) return Fail(o, "no correction made: " + reason, messages);
  WriteStandard(stdout,
                PrintableLines("correction " + std::to_string(c.number) + " by " + c.madeBy +
                               ": undoes correction " + std::to_string(c.undoes) + "\n"));
  return true;
}

}  // namespace

// Loads the register once and hands the same picture to the command. A register that cannot be
// loaded ends the run before any change.
int RunIdentityChange(const Options& o, ArchiveBackend& archive, std::string& messages) {
  std::optional<Attribution> who;
  std::string reason;
  if (!LoadAttribution(archive, who, reason)) {
    Fail(o, reason, messages);
    return kExitFailed;
  }
  // Starts as false, so a call with none of the four options set ends with kExitFailed.
  bool ok = false;
  if (o.personAdd) ok = AddPersonCommand(o, archive, *who, messages);
  if (o.personName) ok = AddNameCommand(o, archive, *who, messages);
  if (o.reassign) ok = ReassignCommand(o, archive, *who, messages);
  if (o.undo) ok = UndoCommand(o, archive, *who, messages);
  return ok ? kExitDone : kExitFailed;
}

int RunIdentityList(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
                    std::string& messages) {
  std::optional<Attribution> who;
  std::string reason, text;
  // Filled only for CSV. Whether it holds a value later decides between the table writer and the
  // plain text writer.
  std::optional<Table> table;
  bool ok = LoadAttribution(archive, who, reason);
  if (ok && o.persons) {
    if (o.csv)
      table = PersonsTable(*who);
    else
      text = PersonsText(*who);
    std::vector<std::string> names;
    ok = RegisterNames(archive, *who, names, reason);
    // The note on likely splits goes with the text only, which keeps the CSV to its header and
    // rows.
    if (ok && !o.csv) text += SplitNotes(LikelySplits(names, *who), *who, ShownArchive(o.archive));
  } else if (ok && o.corrections) {
    if (o.csv)
      table = CorrectionsTable(*who);
    else
      text = CorrectionsText(*who);
  } else if (ok && o.assignments) {
    std::vector<AssignmentLine> lines;
    ok = Assignments(archive, o.dosimeter, lines, reason);
    if (o.csv)
      table = AssignmentsTable(lines);
    else
      text = AssignmentsText(lines, *who);
  }
  // Comes before any output is written, so a failed query leaves no half-made list in the target.
  if (!ok) {
    Fail(o, reason, messages);
    return kExitFailed;
  }
  const bool written = table ? WriteTableReported(files, o, *table, messages)
                             : WriteTextReported(files, o.output, text, messages);
  return written ? kExitDone : kExitFailed;
}

}  // namespace dz::kex
