/*
 * Builds the yearly page as one string: each section function appends its markup to the same
 * `out`, and YearReportHtml calls them in page order. Overview leaves its section element open, so
 * whatever the split, person, unread and history functions append lands inside it until
 * YearReportHtml closes it. The wearers' pages come next, reached from the overview table through
 * ids made from the index in y.wearers. Doses arrive in microsieverts while the levels are in
 * millisieverts. Days since a read-out are counted to ReportContext::madeAt, not to the system
 * clock.
 */
#include "export/formats/year_report_html.h"

#include <algorithm>

#include "export/formats/dose_charts.h"
#include "export/formats/format_texts.h"
#include "export/formats/markup.h"
#include "export/formats/report_identities.h"
#include "export/formats/svg_chart.h"
#include "export/readout/local_time.h"
#include "export/register/register_texts.h"
#include "text/format.h"

namespace dz::kex {
namespace {

namespace page = format_texts;

// Print: A4, the overview and then one wearer a page.  Screen: a column that
// narrows to a phone, wide tables scrolling on their own.
constexpr const char* kStyle = R"(
@page { size: A4; margin: 14mm; }
* { box-sizing: border-box; }
body { font-family: sans-serif; color: #202020; margin: 0 auto; padding: 12px; max-width: 1000px; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0.2em 0 0.4em; }
h2 { font-size: 1.25em; margin: 0.2em 0 0.4em; }
h3 { font-size: 1em; margin: 0.8em 0 0.3em; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-size: 0.92em; }
th, td { border-bottom: 1px solid #d0d0d0; padding: 4px 6px; text-align: left; vertical-align: top; }
th { background: #eef2f7; }
td.n, th.n { text-align: right; white-space: nowrap; }
tr.flagged td { background: #fff2e0; }
.flags { color: #b04000; font-weight: bold; }
.unnamed { font-style: italic; }
.levels, .note { color: #505050; }
.mark { color: #7040a0; font-size: 0.85em; }
.legend { color: #505050; font-size: 0.85em; margin: 0 0 0.6em; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; vertical-align: -0.1em; margin: 0 0.3em 0 0.8em; }
.swatch.level { height: 0; border-top: 2px dashed #d07800; width: 1.6em; vertical-align: 0.3em; margin-left: 0; }
.swatch.estimated { background: #a070d0; }
.swatch.lower { background: #7a2a00; border-radius: 50%; }
td.procjena { background: #f3ecfa; }
tr.after-year td { color: #505050; }
figure { margin: 0.5em 0; }
figure svg { font-family: sans-serif; font-size: 12px; display: block; width: 100%; max-width: 780px; height: auto; }
section.wearer { border-top: 2px solid #1f5fa8; margin-top: 1.5em; padding-top: 0.5em; }
footer { margin-top: 2em; padding-top: 0.5em; border-top: 1px solid #d0d0d0; color: #505050; font-size: 0.85em; }
/* On a phone the charts shrink to half their width: larger letters keep them
   legible, and smaller tables keep more columns in view. */
@media screen and (max-width: 600px) {
  figure svg { font-size: 17px; }
  figure svg text.value { display: none; }
  table { font-size: 0.8em; }
  th, td { padding: 3px 4px; }
}
@media print {
  body { max-width: none; padding: 0; }
  section.wearer { break-before: page; page-break-before: always; border-top: none; margin-top: 0; }
  .scroll { overflow: visible; }
  tr, figure { break-inside: avoid; }
}
)";

// The wearer's name as a cell's content: the unnamed in italics.
std::string NameHtml(const std::string& wearer) {
  // The result is finished markup: callers insert it as it stands and must not put it through
  // MarkupText again, or the span would show as text.
  return wearer.empty()
             ? std::string("<span class=\"unnamed\">") + register_texts::kUnnamed + "</span>"
             : MarkupName(wearer);
}

// The separator depends on `out` being empty, so the first number gets none: {3, 12} gives "3,
// 12", and an empty list gives an empty string.
std::string Dosimeters(const std::vector<int>& numbers) {
  std::string out;
  for (int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
  return out;
}

// The dose is in uSv and the limit in mSv, so usv / 1000 / limit * 100 shortens to usv / 10 /
// limit: 5000 uSv against 20 mSv is 25 %. The limit must not be zero. When the dose is a lower
// bound its share is one too, hence the sign in front.
std::string Share(const Dose& d, const Levels& levels) {
  return (d.lowerBound ? "≥ " : "") + FormatReal(d.usv / 10 / levels.limitMsv, 0, 1) + " %";
}

// `f` must be the flags of this same wearer, as its month is used as an index into w.months. A
// negative index means there is no highest month, and it has to be caught before the lookup. Index
// 0 is January.
std::string HighestMonth(const ReportWearer& w, const WearerFlags& f) {
  if (f.highestMonth < 0) return "–";
  return std::string(MonthShort(f.highestMonth)) + ": " + MsvText(w.months[f.highestMonth]);
}

// The overview's links and the wearers' sections both take their ids from here, so they meet as
// long as both pass the index in y.wearers. Index 0 gives "w1".
std::string Id(size_t index) {
  return "w" + std::to_string(index + 1);
}

// Both ways out leave the section open, so a return added here must not close it either. The
// levels are printed even for a year without wearers; a sentence then stands in for the table.
void Overview(std::string& out, const YearFigures& y, const Levels& levels) {
  out += std::string("<section class=\"overview\" id=\"pregled\">\n<h1>") + page::kTitle +
         std::to_string(y.year) + ".</h1>\n";
  out += std::string("<p class=\"levels\">") + page::kLimit + FormatReal(levels.limitMsv, 0, 2) +
         page::kInvestigation + FormatReal(levels.investigateYearMsv, 0, 2) + page::kInYearOr +
         FormatReal(levels.investigateMonthMsv, 0, 2) + page::kInOneMonth + "</p>\n";
  if (y.wearers.empty()) {
    out += std::string("<p>") + page::kNoReadOutsIn + std::to_string(y.year) + page::kInYear +
           "</p>\n";
    return;
  }
  out += "<div class=\"scroll\"><table id=\"pregled-korisnika\">\n" +
         Head({{page::kWearer},
               {page::kDosimeterNumber},
               {page::kReadOuts, true},
               {page::kTotalDose, true},
               {page::kShareOfLimit, true},
               {page::kHighestMonth},
               {page::kMarks}}) +
         "<tbody>\n";
  for (size_t i = 0; i < y.wearers.size(); ++i) {
    const ReportWearer& w = y.wearers[i];
    const WearerFlags f = FlagsOf(w, levels);
    // The row is tinted exactly when there are words to show in its last cell, so the colour and
    // the text cannot disagree.
    const std::string flags = FlagWords(f);
    out +=
        std::string("<tr") + (flags.empty() ? "" : " class=\"flagged\"") + "><td><a href=\"#" +
        Id(i) + "\">" + NameHtml(w.wearer) + "</a>" +
        (w.person.empty() ? "" : " <span class=\"person\">(" + MarkupText(w.person) + ")</span>") +
        "</td><td>" + Dosimeters(w.dosimeters) + "</td><td class=\"n\">" +
        std::to_string(ReadOutsInYear(w)) + "</td><td class=\"n\">" + MsvText(w.year) +
        "</td><td class=\"n\">" + Share(w.year, levels) + "</td><td>" + HighestMonth(w, f) +
        "</td><td class=\"flags\">" + flags + "</td></tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
}

// The id "neocitani" sits on the table or, when nothing is unread, on the paragraph that says so.
// The two are exclusive, so this function writes the id once and a link to it has a target in both
// cases.
void Unread(std::string& out, const YearFigures& y, const Levels& levels, const ReportContext& c) {
  const std::vector<DosimeterSeen> unread =
      UnreadDosimeters(y.dosimeters, c.madeAt, levels.unreadDays);
  out += std::string("<h2>") + page::kUnreadHeading + "</h2>\n<p class=\"note\">" +
         page::kUnreadNote + std::to_string(levels.unreadDays) + page::kDaysOnDay +
         DateText(c.madeAt) + ".</p>\n";
  if (unread.empty()) {
    out += std::string("<p id=\"neocitani\">") + page::kNone + "</p>\n";
    return;
  }
  out +=
      "<div class=\"scroll\"><table id=\"neocitani\">\n" +
      Head({{page::kDosimeterNumber}, {page::kWearer}, {page::kLastReadOut}, {page::kDays, true}}) +
      "<tbody>\n";
  // The fallback 0 does not come into play: UnreadDosimeters kept these entries because
  // DaysBetween gave a value for the same two times.
  for (const DosimeterSeen& d : unread)
    out += "<tr><td>" + std::to_string(d.number) + "</td><td>" + NameHtml(d.wearer) + "</td><td>" +
           DateText(d.lastReadOut) + "</td><td class=\"n\">" +
           std::to_string(DaysBetween(d.lastReadOut, c.madeAt).value_or(0)) + "</td></tr>\n";
  out += "</tbody>\n</table></div>\n";
}

// A figure of a table: "≥" for a lower bound, "procjena" after an estimate.
std::string FigureCell(const Dose& d) {
  // Returns the whole cell, not just its content. The class "procjena" is also a selector in
  // kStyle, so the two must be renamed together; the word after the figure carries the same
  // meaning where the tint is not seen.
  return std::string("<td class=\"n") + (d.estimated ? " procjena" : "") + "\">" + MsvText(d) +
         (d.estimated ? std::string(" <span class=\"mark\">") + page::kEstimate + "</span>" : "") +
         "</td>";
}

// Decides whether the wearer's page needs the note on estimates. The year alone is not enough: a
// read-out row can carry an estimate mark of its own while the year's total has none.
bool AnyEstimate(const ReportWearer& w) {
  if (w.year.estimated) return true;
  for (const ReportReadOut& r : w.readOuts)
    if (r.sincePrevious.estimated) return true;
  return false;
}

// The wearer's dosimeters whose latest read-out is older than the unread
// days: named on the wearer's own page, where the officer reads the year.
void UnreadOfWearer(std::string& out, const ReportWearer& w, const YearFigures& y,
                    const Levels& levels, const ReportContext& c) {
  // The age rule is applied to the whole list first and then narrowed to this wearer's numbers, so
  // this page and the overview's unread table agree on who is late. A wearer may get several
  // lines, oldest read-out first, or none.
  for (const DosimeterSeen& d : UnreadDosimeters(y.dosimeters, c.madeAt, levels.unreadDays)) {
    if (std::find(w.dosimeters.begin(), w.dosimeters.end(), d.number) == w.dosimeters.end())
      continue;
    out += std::string("<p class=\"flags unread\">") + page::kDosimeterNumberThen +
           std::to_string(d.number) + page::kNotReadSince + DateText(d.lastReadOut) + " (" +
           std::to_string(DaysBetween(d.lastReadOut, c.madeAt).value_or(0)) + page::kDaysClose +
           "</p>\n";
  }
}

// The header writes twelve columns while the body writes one cell for each element of w.months, so
// the row lines up only if months holds twelve doses, January first.
void MonthTable(std::string& out, const ReportWearer& w) {
  out += "<div class=\"scroll\"><table class=\"months\">\n<thead><tr>";
  for (int m = 0; m < 12; ++m) out += std::string("<th class=\"n\">") + MonthShort(m) + "</th>";
  out += "</tr></thead>\n<tbody><tr>";
  for (const Dose& d : w.months) out += FigureCell(d);
  out += "</tr></tbody>\n</table></div>\n";
}

void ReadOutTable(std::string& out, const ReportWearer& w, int year) {
  out += "<div class=\"scroll\"><table class=\"readouts\">\n" +
         Head({{page::kDate},
               {page::kDosimeterNumber},
               {page::kDoseSincePrevious, true},
               {page::kTotalInYear, true}}) +
         "<tbody>\n";
  // A factorBefore of 0 means the factor did not change at this read-out and leaves the mark out;
  // otherwise the old and new values are shown, as in "100 → 110". The note that WearerPage puts
  // below the table rests on the same test.
  for (const ReportReadOut& r : w.readOuts)
    out += std::string("<tr") + (r.afterYear ? " class=\"after-year\"" : "") + "><td>" +
           DateText(r.time) + CorrectionMark(r.correction) +
           (r.afterYear ? page::kShareToEndOf + std::to_string(year) + ".)" : std::string()) +
           (r.factorBefore
                ? std::string(" <span class=\"mark recalibrated\">") + page::kFactorC +
                      std::to_string(r.factorBefore) + " → " + std::to_string(r.factorC) + "</span>"
                : std::string()) +
           "</td><td>" + std::to_string(r.dosimeter) + "</td>" + FigureCell(r.sincePrevious) +
           FigureCell(r.yearTotal) + "</tr>\n";
  out += "</tbody>\n</table></div>\n";
}

// What the charts' marks mean: the monthly level's line, and the colour of
// lower bounds and of estimates where the wearer's year has them.
void Legend(std::string& out, const ReportWearer& w, const Levels& levels) {
  // Starts from the year's own flags and adds those of each interval, so a mark that occurs in
  // just one read-out still gets its explanation. The monthly level is explained in any case.
  bool lower = w.year.lowerBound, estimated = w.year.estimated;
  for (const ReportReadOut& r : w.readOuts) {
    lower = lower || r.sincePrevious.lowerBound;
    estimated = estimated || r.sincePrevious.estimated;
  }
  out += std::string("<p class=\"legend\"><span class=\"swatch level\">&nbsp;</span>") +
         page::kMonthlyLevel + FormatReal(levels.investigateMonthMsv, 0, 2) + " mSv";
  if (lower)
    out += std::string("<span class=\"swatch lower\">&nbsp;</span>") + page::kLowerBoundLegend;
  if (estimated)
    out += std::string("<span class=\"swatch estimated\">&nbsp;</span>") + page::kEstimateLegend;
  out += "</p>\n";
}

// `index` serves both to find the wearer and to name the section, so it must be the position in
// y.wearers and not a position in some filtered or sorted copy.
void WearerPage(std::string& out, const YearFigures& y, size_t index, const Levels& levels,
                const ReportContext& c) {
  const ReportWearer& w = y.wearers[index];
  const WearerFlags f = FlagsOf(w, levels);
  const std::string flags = FlagWords(f);
  out += "<section class=\"wearer\" id=\"" + Id(index) + "\">\n<h2>" + page::kWearerIs +
         NameHtml(w.wearer) + "</h2>\n";
  // The OIB is printed within the person's line, so a wearer with no person shows neither, even if
  // an OIB is set.
  if (!w.person.empty())
    out += std::string("<p class=\"person\">") + page::kPerson + MarkupText(w.person) +
           (w.oib.empty() ? "" : page::kOib + MarkupText(w.oib)) + "</p>\n";
  out += std::string("<p>") + page::kDosimeterNumberIs + Dosimeters(w.dosimeters) +
         page::kTotalDoseIn + std::to_string(y.year) + ".: <b>" + MsvText(w.year) + " mSv</b> (" +
         Share(w.year, levels) + page::kOfLimitReadOuts + std::to_string(ReadOutsInYear(w)) +
         "</p>\n";
  if (!flags.empty()) out += "<p class=\"flags\">" + flags + "</p>\n";
  UnreadOfWearer(out, w, y, levels, c);
  // Built once and placed twice, after the charts and after the tables. It carries a class and no
  // id, so the repetition leaves the page valid; for a wearer without estimates it is empty and
  // both places vanish.
  const std::string note =
      AnyEstimate(w) ? std::string("<p class=\"note estimate\">") + kEstimateNote + "</p>\n" : "";
  bool recalibrated = false;
  for (const ReportReadOut& r : w.readOuts) recalibrated = recalibrated || r.factorBefore != 0;
  out += "<figure>\n" + SvgOf(CumulativeChart(w, y.year, levels), false) + "</figure>\n";
  out += "<figure>\n" + SvgOf(MonthBarsChart(w, levels), false) + "</figure>\n";
  Legend(out, w, levels);
  out += note;
  MonthTable(out, w);
  ReadOutTable(out, w, y.year);
  if (recalibrated)
    out += std::string("<p class=\"note recalibrated\">") + page::kRecalibratedNote + "</p>\n";
  out += note + "</section>\n";
}

}  // namespace

// Both ends are cut down to calendar dates before subtracting, so the time of day does not count:
// 23:50 to 00:10 the next day is 1, and 00:10 to 23:50 the same day is 0. The result is negative
// when `later` falls on an earlier date.
std::optional<long> DaysBetween(Instant earlier, const std::string& later) {
  const auto b = ParseReportTime(later);
  if (!b) return std::nullopt;
  // InstantToLocal wants somewhere to put the offset, but just the local date is used here.
  // `later` is local already and needs no conversion.
  int offset = 0;
  const CivilTime a = InstantToLocal(earlier, offset);
  return DayNumber(b->year, b->month, b->day) - DayNumber(a.year, a.month, a.day);
}

// The comparison is strict: with `days` at 90, an age of 90 is left out and 91 is listed. If `now`
// cannot be parsed, no age has a value and the list comes back empty instead of failing.
std::vector<DosimeterSeen> UnreadDosimeters(const std::vector<DosimeterSeen>& all,
                                            const std::string& now, int days) {
  std::vector<DosimeterSeen> out;
  for (const DosimeterSeen& d : all) {
    const auto age = DaysBetween(d.lastReadOut, now);
    if (age && *age > days) out.push_back(d);
  }
  // Ordered by the exact instant, not by the day. Equal instants keep their order from `all`, so
  // the listing does not shift between runs.
  std::stable_sort(out.begin(), out.end(), [](const DosimeterSeen& a, const DosimeterSeen& b) {
    return a.lastReadOut < b.lastReadOut;
  });
  return out;
}

std::string YearReportHtml(const YearFigures& y, const Levels& levels, const ReportContext& c) {
  std::string out;
  // Merely saves reallocations: ten wearers reserve 94,096 bytes, and a longer page still grows as
  // usual.
  out.reserve(4096 + y.wearers.size() * 9000);
  out +=
      "<!DOCTYPE html>\n<html lang=\"hr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      (page::kTitle + std::to_string(y.year)) + ".</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n";
  Overview(out, y, levels);
  SplitsSection(out, y, c.archive);
  PersonsSection(out, y);
  Unread(out, y, levels, c);
  HistorySection(out, y);
  // Closes the section that Overview opened. It is needed for a year without wearers as well, so
  // it must stay outside any condition.
  out += "</section>\n";
  for (size_t i = 0; i < y.wearers.size(); ++i) WearerPage(out, y, i, levels, c);
  // Runs after the overview section is closed and the wearers' pages are written, so its markup
  // stands at the level of the body.
  CorrectionsSection(out, y);
  out += std::string("<footer>") + page::kArchive + MarkupText(c.archive) + page::kMadeAt +
         DateTimeText(c.madeAt) + page::kMadeBy + MarkupText(c.version) +
         "</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace dz::kex
