/*
 * Turns a year's figures into fixed-width console text or into a table of typed cells, from which
 * the CSV is written. The text gives doses in mSv and pads by characters, not bytes; the table
 * keeps uSv and spells out each mark as a column. The person and OIB columns appear in both forms
 * when y.persons is set. Rows follow the order of y.wearers.
 */
#include "export/formats/year_summary.h"

#include "export/formats/csv_output.h"
#include "export/formats/dose_charts.h"
#include "export/formats/format_texts.h"

namespace dz::kex {
namespace {

// The text's columns: the name and the dosimeters, and the console's width.
constexpr size_t kWearerColumns = 20 + 2 + 14;
constexpr size_t kNarrowColumns = 100;

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "≥" takes
// three bytes but counts as one, so a dose with the sign still lines up.
size_t Characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Text that is too long is returned whole, so a long name pushes its line to the right instead of
// losing letters. The test also keeps the unsigned width - n from wrapping round.
std::string Left(const std::string& text, size_t width) {
  const size_t n = Characters(text);
  return n >= width ? text : text + std::string(width - n, ' ');
}

std::string Right(const std::string& text, size_t width) {
  const size_t n = Characters(text);
  return n >= width ? text : std::string(width - n, ' ') + text;
}

// The console text passes a comma and the table a space: {3, 12} becomes "3,12" or "3 12".
std::string Numbers(const std::vector<int>& numbers, char between) {
  std::string out;
  for (int n : numbers) out += (out.empty() ? "" : std::string(1, between)) + std::to_string(n);
  return out;
}

// A figure of the text, a star after it when part of it is estimated.
std::string Figure(const Dose& d) {
  return MsvText(d) + (d.estimated ? "*" : "");
}

}  // namespace

std::string YearSummaryText(const YearFigures& y, const Levels& levels, bool wide) {
  // MsvText takes uSv, so the levels are multiplied by 1000 first: 20 mSv goes in as 20000.
  std::string out =
      format_texts::kSummaryTitle + std::to_string(y.year) + format_texts::kSummaryLimit +
      MsvText({levels.limitMsv * 1000, false}) + format_texts::kSummaryInvestigation +
      MsvText({levels.investigateYearMsv * 1000, false}) + format_texts::kSummaryInYear +
      MsvText({levels.investigateMonthMsv * 1000, false}) + format_texts::kSummaryInMonth;
  const int perLine = wide ? 12 : 6;
  const std::string under(kWearerColumns, ' ');  // below the name and the dosimeters
  // With persons in the register each row says whose it is, for the
  // regulator: before the name on one line, below it on two.
  const auto whose = [&](const std::string& person, const std::string& oib) {
    // Takes 10 + 2 + 11 + 2 = 25 characters, which fits the 36 below the name and the dosimeters;
    // the two-line layout pads it to that width so the months stay in their columns.
    return Left(person, 10) + "  " + Left(oib, 11) + "  ";
  };
  if (y.persons && wide) out += whose(format_texts::kPersonColumn, format_texts::kOibColumn);
  out += Left(format_texts::kWearer, 20) + "  " + Left(format_texts::kDosimeterNumber, 14);
  for (int m = 0; m < perLine; ++m) out += Right(MonthShort(m), 8);
  out += Right(format_texts::kYearColumn, 10) + (wide ? format_texts::kMarksColumn : "\n");
  if (!wide) {
    out += y.persons
               ? Left(whose(format_texts::kPersonColumn, format_texts::kOibColumn), kWearerColumns)
               : under;
    for (int m = 6; m < 12; ++m) out += Right(MonthShort(m), 8);
    out += format_texts::kMarksColumn;
  }
  bool estimated = false;
  for (const ReportWearer& w : y.wearers) {
    if (y.persons && wide) out += whose(w.person, w.oib);
    out += Left(WearerName(w.wearer), 20) + "  " + Left(Numbers(w.dosimeters, ','), 14);
    for (int m = 0; m < perLine; ++m) out += Right(Figure(w.months[m]), 8);
    out += Right(Figure(w.year), 10);
    const std::string flags = FlagWords(FlagsOf(w, levels));
    estimated = estimated || w.year.estimated;
    if (wide) {
      out += (flags.empty() ? "" : "  " + flags) + "\n";
      continue;
    }
    std::string second = y.persons ? Left(whose(w.person, w.oib), kWearerColumns) : under;
    for (int m = 6; m < 12; ++m) second += Right(Figure(w.months[m]), 8);
    out += "\n" + second;
    // The second line normally has 36 + 6 * 8 = 84 characters. With a gap of two, flags of up to
    // 14 characters still fit into 100; longer ones move to a line of their own.
    if (flags.empty()) {
      out += "\n";
    } else if (Characters(second) + 2 + Characters(flags) <= kNarrowColumns) {
      out += "  " + flags + "\n";
    } else {
      out += "\n" + under + flags + "\n";
    }
  }
  if (estimated) out += std::string("* ") + kEstimateNote + "\n";
  return out;
}

Table YearSummaryTable(const YearFigures& y, const Levels& levels) {
  Table t{"year " + std::to_string(y.year), {"year"}, {}};
  if (y.persons) t.columns.insert(t.columns.end(), {"person", "oib"});
  t.columns.insert(t.columns.end(), {"wearer", "dosimeters", "read_outs"});
  // Counts from 1, as the number goes into the column name: March gives "m03_usv" and
  // "m03_lower_bound".
  for (int m = 1; m <= 12; ++m) {
    const std::string mm = (m < 10 ? "m0" : "m") + std::to_string(m);
    t.columns.insert(t.columns.end(), {mm + "_usv", mm + "_lower_bound"});
  }
  t.columns.insert(t.columns.end(),
                   {"year_usv", "year_lower_bound", "over_limit", "investigate", "highest_month"});
  // Added after the older columns, so that their readers keep them.
  for (int m = 1; m <= 12; ++m)
    t.columns.push_back(std::string(m < 10 ? "m0" : "m") + std::to_string(m) + "_estimated");
  t.columns.push_back("year_estimated");
  for (const ReportWearer& w : y.wearers) {
    // Cells are matched to columns by position alone, so they must be added in the order of the
    // names above: month pairs, year and flags, then the estimates in a second pass over the
    // months.
    std::vector<Cell> row{IntegerCell(y.year)};
    if (y.persons) row.insert(row.end(), {TextCell(w.person), TextCell(w.oib)});
    row.insert(row.end(), {TextCell(w.wearer), TextCell(Numbers(w.dosimeters, ' ')),
                           IntegerCell(ReadOutsInYear(w))});
    for (const Dose& m : w.months)
      row.insert(row.end(), {DecimalCell(m.usv), BitCell(m.lowerBound)});
    const WearerFlags f = FlagsOf(w, levels);
    // highestMonth counts from 0 and the column from 1, so January is written as 1. With no
    // highest month the cell stays empty, which keeps it apart from a number.
    row.insert(row.end(), {DecimalCell(w.year.usv), BitCell(w.year.lowerBound),
                           BitCell(f.overLimit), BitCell(f.investigate),
                           f.highestMonth < 0 ? Cell{} : IntegerCell(f.highestMonth + 1)});
    for (const Dose& m : w.months) row.push_back(BitCell(m.estimated));
    row.push_back(BitCell(w.year.estimated));
    t.rows.push_back(std::move(row));
  }
  return t;
}

std::string YearSummaryCsv(const YearFigures& y, const Levels& levels) {
  return TableCsv(YearSummaryTable(y, levels));
}

}  // namespace dz::kex
