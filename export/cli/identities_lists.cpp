/*
 * Turns what an Attribution holds, and assignment lines handed in by the caller, into text to read
 * or into rows of a Table. The text and the table of one list draw on the same helpers for order
 * and joined fields, so the two stay in step. Nothing here changes the register or writes output:
 * each function returns its result and the caller decides where it goes. Missing values become
 * empty cells in a table, and in text they are left out or replaced by a short mark.
 */
#include "export/cli/identities_lists.h"

#include <algorithm>

#include "export/formats/csv_output.h"
#include "export/readout/local_time.h"
#include "export/register/year_figures.h"
#include "text/croatian_order.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

// Wraps the text in double quotes for the commands and lists shown to the operator. A quote inside
// it gets a backslash, so A"B comes out as "A\"B".
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

// To whom a correction gives the dose, in words.
std::string Target(const Attribution& who, const Correction& c) {
  if (c.kind == CorrectionKind::Undo) return "undoes " + std::to_string(c.undoes);
  // A person found in the register comes before the wearer name. When toPerson finds nobody, as
  // with a correction made to a bare name, the text falls back to toWearer.
  if (const Person* p = who.FindPerson(c.toPerson)) return p->id + " " + p->fullName;
  return WearerName(c.toWearer);
}

}  // namespace

// Each group is handled in two passes: the first looks for a person who already owns one of its
// names, the second prints a command for each name that person does not own yet. With a group of
// "Ana K" and "A. Kos" where "Ana K" belongs to P7, the one command printed gives "A. Kos" to P7.
std::string SplitNotes(const std::vector<std::vector<std::string>>& groups, const Attribution& who,
                       const std::string& target) {
  std::string out;
  for (const auto& group : groups) {
    // "ID" stays when no name of the group has an owner, and the note then also tells the operator
    // to add the person first. If several persons own names of the group, the last match found is
    // used.
    std::string person = "ID";
    for (const std::string& n : group)
      for (const PersonName& pn : who.All().names)
        if (pn.wearer == n) person = pn.person;
    out += "possibly one person:";
    for (size_t i = 0; i < group.size(); ++i) out += (i ? ", " : " ") + Quoted(group[i]);
    out += "\n  never joined by itself; to join them to one person" +
           std::string(person == "ID" ? " (added with --person-add ID NAME)" : "") + ":\n";
    for (const std::string& n : group) {
      // Ownership counts only for the person chosen above. A name that belongs to somebody else
      // still gets its command line.
      bool owned = false;
      for (const PersonName& pn : who.All().names)
        owned = owned || (pn.wearer == n && pn.person == person);
      if (!owned)
        out += "    dozimetar-export --archive " + Quoted(target) + " --person-name " + person +
               " " + Quoted(n) + "\n";
    }
  }
  return out;
}

namespace {

std::vector<Person> PersonsInOrder(const Attribution& who) {
  // Works on a copy, so the register's own order is untouched. The stable sort keeps persons with
  // equal names in register order, which makes repeated lists come out alike.
  std::vector<Person> persons = who.All().persons;
  std::stable_sort(persons.begin(), persons.end(), [](const Person& a, const Person& b) {
    return CroatianLess(a.fullName, b.fullName);
  });
  return persons;
}

}  // namespace

Table PersonsTable(const Attribution& who) {
  Table t{"persons", {"person", "name", "oib", "wearer", "from", "to", "dosimeter"}, {}};
  for (const Person& p : PersonsInOrder(who)) {
    bool named = false;
    for (const PersonName& n : who.All().names) {
      if (n.person != p.id) continue;
      named = true;
      // One row for each name, with the person's own fields repeated. An empty dosimeter cell
      // means that the name is not tied to one dosimeter.
      t.rows.push_back({TextCell(p.id), TextCell(p.fullName), TextCell(p.oib), TextCell(n.wearer),
                        TimeCell(n.from), TimeCell(n.to),
                        n.dosimeter ? IntegerCell(*n.dosimeter) : Cell{}});
    }
    // A person without a wearer name still gets a row, with the last four cells empty; otherwise
    // somebody just added would be absent from the CSV.
    if (!named)
      t.rows.push_back(
          {TextCell(p.id), TextCell(p.fullName), TextCell(p.oib), Cell{}, Cell{}, Cell{}, Cell{}});
  }
  return t;
}

std::string PersonsText(const Attribution& who) {
  std::string out;
  for (const Person& p : PersonsInOrder(who)) {
    // Gathers the name lines first, since an empty result is what selects the "(no wearer name
    // yet)" line below.
    std::string names;
    for (const PersonName& n : who.All().names) {
      if (n.person != p.id) continue;
      names += "\n    " + Quoted(n.wearer) +
               (n.from ? " from " + IsoLocal(*n.from) : std::string()) +
               (n.to ? " to " + IsoLocal(*n.to) : std::string()) +
               (n.dosimeter ? " on dosimeter " + std::to_string(*n.dosimeter) : std::string());
    }
    out += p.id + "  " + p.fullName + (p.oib.empty() ? "" : "  OIB " + p.oib) +
           (names.empty() ? "\n    (no wearer name yet)" : names) + "\n";
  }
  return out;
}

Table CorrectionsTable(const Attribution& who) {
  Table t{"corrections",
          {"number", "made_at", "made_by", "kind", "dosimeter", "from", "to", "to_wearer",
           "to_person", "undoes", "effective", "reason"},
          {}};
  // Undone corrections stay in the table, told apart by the effective flag. An undoes value of 0
  // means that the row undoes nothing and gives an empty cell.
  for (const Correction& c : who.All().corrections)
    t.rows.push_back({IntegerCell(c.number), TimeCell(c.madeAt), TextCell(c.madeBy),
                      TextCell(CorrectionKindText(c.kind)), IntegerCell(c.dosimeter),
                      TimeCell(c.from), TimeCell(c.to), TextCell(c.toWearer), TextCell(c.toPerson),
                      c.undoes ? IntegerCell(c.undoes) : Cell{}, FlagCell(who.Effective(c.number)),
                      TextCell(c.reason)});
  return t;
}

std::string CorrectionsText(const Attribution& who) {
  std::string out;
  for (const Correction& c : who.All().corrections) {
    // A read-out correction shows one time because its from and to are both the read-out's time. A
    // span shows both ends, and an undo shows the number of the correction it cancels.
    std::string what =
        c.kind == CorrectionKind::ReadOut ? "the stretch of the read-out of " + IsoLocal(c.from)
        : c.kind == CorrectionKind::Span  ? "from " + IsoLocal(c.from) + " to " + IsoLocal(c.to)
                                          : "correction " + std::to_string(c.undoes);
    // The reason and the maker come from the register, where another tool
    // may have written them: no control character of theirs reaches the
    // terminal, and none can forge a line of this list.
    out += std::to_string(c.number) + "  " + IsoLocal(c.madeAt) + "  by " +
           PrintableText(c.madeBy) + "  dosimeter " + std::to_string(c.dosimeter) + ": " + what +
           (c.kind == CorrectionKind::Undo ? " undone" : " to " + Target(who, c)) +
           (who.Effective(c.number) ? "" : " (undone)") +
           "\n    reason: " + PrintableText(c.reason) + "\n";
  }
  return out;
}

namespace {

// Joins the times with single spaces so that they fit one cell and an assignment stays one row. No
// read-outs give an empty string, which the text list shows as "-".
std::string ReadOutTimes(const AssignmentLine& l) {
  std::string readOuts;
  for (Instant at : l.readOuts) readOuts += (readOuts.empty() ? "" : " ") + IsoLocal(at);
  return readOuts;
}

std::string CorrectionNumbers(const AssignmentLine& l) {
  std::string corrections;
  // Corrections 3 and 8 become "3 8". With none the string stays empty, and the text list then
  // drops its "corrected by" part.
  for (int64_t n : l.corrections)
    corrections += (corrections.empty() ? "" : " ") + std::to_string(n);
  return corrections;
}

}  // namespace

Table AssignmentsTable(const std::vector<AssignmentLine>& lines) {
  Table t{"assignments",
          {"dosimeter", "wearer", "person", "first", "last", "read_outs", "corrections"},
          {}};
  for (const AssignmentLine& l : lines)
    t.rows.push_back({IntegerCell(l.dosimeter), TextCell(l.wearer), TextCell(l.person),
                      TimeCell(l.first), TimeCell(l.last), TextCell(ReadOutTimes(l)),
                      TextCell(CorrectionNumbers(l))});
  return t;
}

std::string AssignmentsText(const std::vector<AssignmentLine>& lines, const Attribution& who) {
  std::string out;
  for (const AssignmentLine& l : lines) {
    const std::string readOuts = ReadOutTimes(l), corrections = CorrectionNumbers(l);
    // The line may carry no person, or one the register does not hold; the part in brackets is
    // then left out and the wearer name stands alone.
    const Person* p = who.FindPerson(l.person);
    out += std::to_string(l.dosimeter) + "  " + IsoLocal(l.first) + " .. " + IsoLocal(l.last) +
           "  " + WearerName(l.wearer) + (p ? "  (" + p->id + " " + p->fullName + ")" : "") +
           (corrections.empty() ? "" : "  corrected by " + corrections) +
           "\n    read-outs: " + (readOuts.empty() ? "-" : readOuts) + "\n";
  }
  return out;
}

}  // namespace dz::kex
