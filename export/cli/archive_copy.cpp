/*
 * Copies one archive into another, adding only what the target lacks. RunCopy refuses unsuitable
 * pairs, opens both archives and passes each read-out of the source to the target's Import;
 * CopyIdentities then adds persons, their names and corrections, in that order. Rows already in
 * the target are matched by content and not added twice. A row that fails is named in `messages`
 * and the others go on, but the exit code then reports failure.
 */
#include "export/cli/archive_copy.h"

#include <cstdio>
#include <map>
#include <set>

#include "export/cli/archive_run.h"
#include "export/cli/export_run.h"
#include "export/cli/output_target.h"
#include "export/register/backend_registry.h"

namespace dz::kex {
namespace {

// One person in two registers: the same full name, and no two OIBs that differ.
bool SamePerson(const Person& a, const Person& b) {
  // An empty OIB on either side decides nothing: the same name with "" and "123" is one person,
  // with "123" and "456" two.
  return a.fullName == b.fullName && (a.oib.empty() || b.oib.empty() || a.oib == b.oib);
}

bool SameCorrection(const Correction& a, const Correction& b, int64_t undoes) {
  // The correction's own number is left out, as each register numbers for itself. For the same
  // reason a.undoes is not compared: `undoes` is that reference already translated to TO's
  // numbering.
  return a.kind == b.kind && a.dosimeter == b.dosimeter && a.readOut == b.readOut &&
         a.from == b.from && a.to == b.to && a.toWearer == b.toWearer && a.toPerson == b.toPerson &&
         a.reason == b.reason && a.madeAt == b.madeAt && b.undoes == undoes;
}

// The persons, names and corrections of FROM that TO lacks, after its
// read-outs: without them a copy would answer otherwise.  An undo names the
// correction by its number in TO.  Returns how many rows went in.
int CopyIdentities(ArchiveBackend& source, ArchiveBackend& target, const std::string& to,
                   std::string& messages, bool& ok) {
  Identities from, there;
  std::string reason;
  // Both sides are loaded before the first row is written, so a failure here leaves TO's
  // identities untouched.
  if (!source.LoadIdentities(from, reason) || !target.LoadIdentities(there, reason)) {
    messages +=
        "dozimetar-export: " + to + ": persons and corrections not copied: " + reason + "\n";
    ok = false;
    return 0;
  }
  int added = 0;
  // Only ever clears `ok`, so a later success cannot hide an earlier failure.
  auto failed = [&](const std::string& what, const std::string& why) {
    messages += "dozimetar-export: " + to + ": " + what + " not copied: " + why + "\n";
    ok = false;
  };
  // Identifiers that stand for someone else in TO: neither the person, nor
  // the names, nor the corrections given to them go there (they would join
  // two people's doses under one).
  std::set<std::string> foreign;
  for (const Person& p : from.persons) {
    const Person* known = nullptr;
    for (const Person& q : there.persons)
      if (q.id == p.id) known = &q;
    if (known && !SamePerson(*known, p)) {
      foreign.insert(p.id);
      failed("person " + p.id,
             "it is another person there (" + known->fullName + ", not " + p.fullName + ")");
    }
    // A person already there is left as it stands, foreign or not; no field of the row is updated.
    if (known) continue;
    if (target.AddPerson(p, reason))
      ++added;
    else
      failed("person " + p.id, reason);
  }
  for (const PersonName& n : from.names) {
    if (foreign.contains(n.person)) continue;
    bool known = false;
    // All five fields must agree: the same name with another validity or dosimeter is a row of its
    // own.
    for (const PersonName& m : there.names)
      known = known || (m.person == n.person && m.wearer == n.wearer && m.from == n.from &&
                        m.to == n.to && m.dosimeter == n.dosimeter);
    if (known) continue;
    if (target.AddPersonName(n, reason))
      ++added;
    else
      failed("name \"" + n.wearer + "\"", reason);
  }
  // Maps a correction's number in FROM to its number in TO. If 7 was stored as 12, an undo of 7
  // must be written as an undo of 12, or it would cancel an unrelated correction.
  std::map<int64_t, int64_t> numberThere;
  // Taken by value, because the fields are rewritten for TO below.
  for (Correction c : from.corrections) {
    if (foreign.contains(c.toPerson)) {
      failed("correction " + std::to_string(c.number),
             "it goes to person " + c.toPerson + ", another person there");
      continue;
    }
    // Zero means the correction undoes nothing. Otherwise its target must have come earlier in the
    // list and been added or matched; if that one was refused, its undo is refused too.
    if (c.undoes && !numberThere.contains(c.undoes)) {
      failed("correction " + std::to_string(c.number),
             "it undoes correction " + std::to_string(c.undoes) + ", which was not copied");
      continue;
    }
    const int64_t undoes = c.undoes ? numberThere[c.undoes] : 0;
    const Correction* known = nullptr;
    for (const Correction& d : there.corrections)
      if (SameCorrection(c, d, undoes)) known = &d;
    // Kept apart because after AddCorrection c.number is the number in TO, while the map and the
    // messages need the one from FROM.
    const int64_t number = c.number;
    if (known) {
      numberThere[number] = known->number;
      continue;
    }
    c.undoes = undoes;
    c.copied = true;
    if (!target.AddCorrection(c, reason)) {
      failed("correction " + std::to_string(number), reason);
      continue;
    }
    numberThere[number] = c.number;
    // Lets a later correction with the same content match this one instead of being added again.
    // The push may move the elements, so a pointer such as `known` must not outlive its round.
    there.corrections.push_back(c);
    ++added;
  }
  return added;
}

}  // namespace

int RunCopy(const Options& o, std::string& messages) {
  const std::string from = ShownArchive(o.copyFrom), to = ShownArchive(o.copyTo);
  // Both refusals come before anything is opened, since opening TO for import may already create
  // or change a file.
  if (SameArchive(o.copyFrom, o.copyTo)) {
    messages +=
        "dozimetar-export: --copy-archive: " + from + " and " + to + " are the same archive\n";
    return kExitUsage;
  }
  if (BackendFor(o.copyFrom).isFile && BackendFor(o.copyTo).isFile &&
      !ArchiveFileAt(o.copyTo, o.copyFrom).empty()) {
    messages += "dozimetar-export: --copy-archive: " + to + " is a file of the archive " + from +
                "'s own, which SQLite would delete\n";
    return kExitUsage;
  }
  std::string reason;
  // The source is opened first and for reading only, so a mistyped FROM is refused before TO can
  // be created.
  const auto source = OpenArchiveTarget(o.copyFrom, ArchiveAccess::Query, false, reason, {},
                                        o.networkArchiveAllowed);
  if (!source) {
    messages += "dozimetar-export: " + from + ": refused: " + reason + "\n";
    return kExitFailed;
  }
  const auto target = OpenArchiveTarget(o.copyTo, ArchiveAccess::Import, o.init, reason, {},
                                        o.networkArchiveAllowed);
  if (!target) {
    messages += "dozimetar-export: " + to + ": refused: " + reason + "\n";
    return kExitFailed;
  }
  // Each read-out one transaction of TO, as a file's import: one that fails
  // is named and the rest go on.
  int copied = 0, known = 0, failed = 0;
  long records = 0;
  const bool read = source->ReadOuts(
      [&](const NewReadOut& r) {
        ImportResult result;
        std::string why;
        if (!target->Import(r, result, why)) {
          messages += "dozimetar-export: " + to + ": " + r.fileName + " (dosimeter " +
                      std::to_string(r.dosimeter) +
                      ") not copied, the archive is as it was: " + why + "\n";
          ++failed;
          return true;
        }
        (result.known ? known : copied) += 1;
        // Counts only records new to TO, so a read-out overlapping an earlier one adds less than
        // its full length.
        records += result.newRecords;
        return true;
      },
      reason);
  if (!read) messages += "dozimetar-export: " + from + ": cannot be read: " + reason + "\n";
  bool identities = true;
  // Skipped when the source could not be read to its end, because corrections refer to read-outs
  // that may then be absent from TO. Single read-outs that failed do not prevent this step.
  const int rows = read ? CopyIdentities(*source, *target, to, messages, identities) : 0;
  std::printf("%s -> %s: %d read-outs copied (%ld records added), %d already there", from.c_str(),
              to.c_str(), copied, records, known);
  if (rows > 0) std::printf("; %d persons, names and corrections copied", rows);
  std::printf("\n");
  std::fflush(stdout);
  return read && failed == 0 && identities ? kExitDone : kExitFailed;
}

}  // namespace dz::kex
