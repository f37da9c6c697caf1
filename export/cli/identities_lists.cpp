#include "export/cli/identities_lists.h"

#include <algorithm>

#include "export/formats/csv_output.h"
#include "export/readout/local_time.h"
#include "export/register/year_figures.h"
#include "text/croatian_order.h"

namespace dz::kex {
namespace {

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

std::string OptionalTime(const std::optional<Instant>& at) {
  return at ? IsoLocal(*at) : "";
}

std::string Csv(const std::string& field) {
  std::string out;
  AppendCsvField(field, out);
  return out;
}

// To whom a correction gives the dose, in words.
std::string Target(const Attribution& who, const Correction& c) {
  if (c.kind == CorrectionKind::Undo) return "undoes " + std::to_string(c.undoes);
  if (const Person* p = who.FindPerson(c.toPerson)) return p->id + " " + p->fullName;
  return WearerName(c.toWearer);
}

}  // namespace

std::string SplitNotes(const std::vector<std::vector<std::string>>& groups, const Attribution& who,
                       const std::string& target) {
  std::string out;
  for (const auto& group : groups) {
    std::string person = "ID";
    for (const std::string& n : group)
      for (const PersonName& pn : who.All().names)
        if (pn.wearer == n) person = pn.person;
    out += "possibly one person:";
    for (size_t i = 0; i < group.size(); ++i) out += (i ? ", " : " ") + Quoted(group[i]);
    out += "\n  never joined by itself; to join them to one person" +
           std::string(person == "ID" ? " (added with --person-add ID NAME)" : "") + ":\n";
    for (const std::string& n : group) {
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

std::string PersonsText(const Attribution& who, bool csv) {
  std::vector<Person> persons = who.All().persons;
  std::stable_sort(persons.begin(), persons.end(), [](const Person& a, const Person& b) {
    return CroatianLess(a.fullName, b.fullName);
  });
  std::string out = csv ? "person,name,oib,wearer,from,to,dosimeter\r\n" : "";
  for (const Person& p : persons) {
    std::string names;
    for (const PersonName& n : who.All().names) {
      if (n.person != p.id) continue;
      if (csv) {
        out += Csv(p.id) + ',' + Csv(p.fullName) + ',' + p.oib + ',' + Csv(n.wearer) + ',' +
               OptionalTime(n.from) + ',' + OptionalTime(n.to) + ',' +
               (n.dosimeter ? std::to_string(*n.dosimeter) : "") + "\r\n";
        continue;
      }
      names += "\n    " + Quoted(n.wearer) +
               (n.from ? " from " + IsoLocal(*n.from) : std::string()) +
               (n.to ? " to " + IsoLocal(*n.to) : std::string()) +
               (n.dosimeter ? " on dosimeter " + std::to_string(*n.dosimeter) : std::string());
    }
    if (csv) {
      if (names.empty()) out += Csv(p.id) + ',' + Csv(p.fullName) + ',' + p.oib + ",,,,\r\n";
      continue;
    }
    out += p.id + "  " + p.fullName + (p.oib.empty() ? "" : "  OIB " + p.oib) +
           (names.empty() ? "\n    (no wearer name yet)" : names) + "\n";
  }
  return out;
}

std::string CorrectionsText(const Attribution& who, bool csv) {
  std::string out = csv ? "number,made_at,made_by,kind,dosimeter,from,to,to_wearer,to_person,"
                          "undoes,effective,reason\r\n"
                        : "";
  for (const Correction& c : who.All().corrections) {
    const std::string effective = who.Effective(c.number) ? "true" : "false";
    if (csv) {
      out += std::to_string(c.number) + ',' + IsoLocal(c.madeAt) + ',' + Csv(c.madeBy) + ',' +
             CorrectionKindText(c.kind) + ',' + std::to_string(c.dosimeter) + ',' +
             IsoLocal(c.from) + ',' + IsoLocal(c.to) + ',' + Csv(c.toWearer) + ',' +
             Csv(c.toPerson) + ',' + (c.undoes ? std::to_string(c.undoes) : "") + ',' + effective +
             ',' + Csv(c.reason) + "\r\n";
      continue;
    }
    std::string what =
        c.kind == CorrectionKind::ReadOut ? "the stretch of the read-out of " + IsoLocal(c.from)
        : c.kind == CorrectionKind::Span  ? "from " + IsoLocal(c.from) + " to " + IsoLocal(c.to)
                                          : "correction " + std::to_string(c.undoes);
    out += std::to_string(c.number) + "  " + IsoLocal(c.madeAt) + "  by " + c.madeBy +
           "  dosimeter " + std::to_string(c.dosimeter) + ": " + what +
           (c.kind == CorrectionKind::Undo ? " undone" : " to " + Target(who, c)) +
           (who.Effective(c.number) ? "" : " (undone)") + "\n    reason: " + c.reason + "\n";
  }
  return out;
}

std::string AssignmentsText(const std::vector<AssignmentLine>& lines, const Attribution& who,
                            bool csv) {
  std::string out = csv ? "dosimeter,wearer,person,first,last,read_outs,corrections\r\n" : "";
  for (const AssignmentLine& l : lines) {
    std::string readOuts, corrections;
    for (Instant at : l.readOuts) readOuts += (readOuts.empty() ? "" : " ") + IsoLocal(at);
    for (int64_t n : l.corrections)
      corrections += (corrections.empty() ? "" : " ") + std::to_string(n);
    const Person* p = who.FindPerson(l.person);
    if (csv) {
      out += std::to_string(l.dosimeter) + ',' + Csv(l.wearer) + ',' + Csv(l.person) + ',' +
             IsoLocal(l.first) + ',' + IsoLocal(l.last) + ',' + readOuts + ',' + corrections +
             "\r\n";
      continue;
    }
    out += std::to_string(l.dosimeter) + "  " + IsoLocal(l.first) + " .. " + IsoLocal(l.last) +
           "  " + WearerName(l.wearer) + (p ? "  (" + p->id + " " + p->fullName + ")" : "") +
           (corrections.empty() ? "" : "  corrected by " + corrections) +
           "\n    read-outs: " + (readOuts.empty() ? "-" : readOuts) + "\n";
  }
  return out;
}

}  // namespace dz::kex
