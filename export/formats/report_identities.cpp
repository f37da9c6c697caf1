/*
 * Appends HTML about people to the page being built in `out`. Each section opens and closes its
 * own elements, so none depends on another having run before it. Names and other texts from the
 * figures pass through MarkupText or MarkupName, while headings are written as they stand.
 * CorrectionMark and CorrectionsSection meet in the anchor "ispravak-N": the mark links to it and
 * the list item carries it as its id.
 */
#include "export/formats/report_identities.h"

#include "export/formats/format_texts.h"
#include "export/formats/markup.h"
#include "export/register/register_texts.h"
#include "text/format.h"

namespace dz::kex {
namespace {

namespace page = format_texts;

// The word for an empty name gets a class of its own, so it can be styled apart from a wearer's
// real name.
std::string NameCell(const std::string& wearer) {
  return wearer.empty()
             ? std::string("<span class=\"unnamed\">") + register_texts::kUnnamed + "</span>"
             : MarkupName(wearer);
}

}  // namespace

// 0 stands for no correction and gives no mark. For 7 the link goes to #ispravak-7, which is there
// only if y.corrections holds number 7.
std::string CorrectionMark(int64_t correction) {
  if (correction == 0) return "";
  const std::string n = std::to_string(correction);
  return "<sup><a class=\"ispravak\" href=\"#ispravak-" + n + "\">" + n + "</a></sup>";
}

void PersonsSection(std::string& out, const YearFigures& y) {
  if (y.personList.empty()) return;
  out +=
      std::string("<h2>") + page::kPersons + "</h2>\n<div class=\"scroll\"><table id=\"osobe\">\n" +
      Head({{page::kPersonId}, {page::kFullName}, {page::kOibColumn}, {page::kNamesOnDosimeters}}) +
      "<tbody>\n";
  for (const ReportPerson& p : y.personList) {
    std::string names;
    // The break goes before each name but the first; a person without names gets an empty cell.
    for (const std::string& n : p.names) names += (names.empty() ? "" : "<br>") + MarkupName(n);
    out += "<tr><td>" + MarkupText(p.id) + "</td><td>" + MarkupName(p.name) + "</td><td>" +
           MarkupText(p.oib) + "</td><td>" + names + "</td></tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
}

void SplitsSection(std::string& out, const YearFigures& y, const std::string& archive) {
  if (y.likelySplits.empty()) return;
  out += std::string("<h2>") + page::kLikelySame + "</h2>\n<p class=\"note\">" +
         page::kLikelySameNote + "</p>\n<ul id=\"moguce-ista-osoba\">\n";
  for (const auto& group : y.likelySplits) {
    std::string names, commands;
    for (const std::string& n : group) {
      // The inner brackets make a std::string first: without them two plain character pointers
      // would be added, which does not compile.
      names += (names.empty() ? "" : ", ") + ("„" + MarkupName(n) + "“");
      commands += "<br><code>dozimetar-export --archive \"" + MarkupText(archive) +
                  "\" --person-name ID \"" + MarkupText(n) + "\"</code>";
    }
    out += "<li>" + names + commands + "</li>\n";
  }
  out += "</ul>\n";
}

// Needs the rows of one dosimeter to stand together, since a table opens and closes where the
// number changes. For dosimeters 5, 5, 8 tables open at rows 0 and 2 and close at rows 1 and 2;
// the order 5, 8, 5 would write the id povijest-5 twice.
void HistorySection(std::string& out, const YearFigures& y) {
  if (y.history.empty()) return;
  out += std::string("<h2>") + page::kHistory + "</h2>\n";
  for (size_t i = 0; i < y.history.size(); ++i) {
    const ReportAssignment& a = y.history[i];
    if (i == 0 || y.history[i - 1].dosimeter != a.dosimeter) {
      out += std::string("<h3>") + page::kDosimeterThen + std::to_string(a.dosimeter) +
             "</h3>\n<div class=\"scroll\"><table class=\"povijest\" id=\"povijest-" +
             std::to_string(a.dosimeter) + "\">\n" +
             Head({{page::kFrom},
                   {page::kTo},
                   {page::kWearer},
                   {page::kPersonColumn},
                   {page::kReadOuts, true}}) +
             "<tbody>\n";
    }
    std::string marks;
    for (int64_t c : a.corrections) marks += CorrectionMark(c);
    out += "<tr><td>" + DateTimeText(a.first) + "</td><td>" + DateTimeText(a.last) + "</td><td>" +
           NameCell(a.wearer) + marks + "</td><td>" + MarkupText(a.person) +
           "</td><td class=\"n\">" + std::to_string(a.readOuts) + "</td></tr>\n";
    // The test for the last row comes first, so that row i + 1 is read only if it exists.
    if (i + 1 == y.history.size() || y.history[i + 1].dosimeter != a.dosimeter)
      out += "</tbody>\n</table></div>\n";
  }
}

void CorrectionsSection(std::string& out, const YearFigures& y) {
  if (y.corrections.empty()) return;
  out += std::string("<section class=\"ispravci\">\n<h2>") + page::kCorrections +
         "</h2>\n<ol class=\"ispravci\">\n";
  // `value` makes the list show the correction's own number instead of its position, so
  // corrections 3 and 7 match the marks 3 and 7.
  for (const ReportCorrection& c : y.corrections)
    out += "<li id=\"ispravak-" + std::to_string(c.number) + "\" value=\"" +
           std::to_string(c.number) + "\">" + MarkupText(c.reason) + " <span class=\"note\">(" +
           MarkupText(c.madeBy) + ", " + DateTimeText(c.madeAt) + ")</span></li>\n";
  out += "</ol>\n</section>\n";
}

}  // namespace dz::kex
