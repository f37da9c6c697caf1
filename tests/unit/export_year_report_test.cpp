// The yearly report over fixed figures: the flags at their levels, the
// unread dosimeters, the summary's text and CSV, the charts, and the page
// byte for byte with tests/data/golden/year_report_2026.html
// (DOZIMETAR_UPDATE_GOLDEN=1 rewrites it after a reviewed change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "export/formats/chart_raster.h"
#include "export/formats/dose_charts.h"
#include "export/formats/year_report_html.h"
#include "export/formats/year_summary.h"
#include "export/readout/local_time.h"
#include "surface/bitmap_font.h"

namespace dz::kex {
namespace {

// The instant of a local wall-clock time "YYYY-MM-DDThh:mm:ss".
Instant LocalInstant(const std::string& iso) {
  // Only the six date and time fields are passed on, so an offset at the end of the text has no
  // effect: "14:05:00+01:00" means 14:05 in the zone the test runs in. Callers must pass a text
  // ParseReportTime accepts.
  const std::optional<ReportTime> t = ParseReportTime(iso);
  return LocalToInstant(
      SecondsFromCivil({t->year, t->month, t->day, t->hour, t->minute, t->second}));
}

ReportWearer Wearer(std::string name, std::vector<int> dosimeters,
                    std::vector<std::pair<std::string, double>> readOuts) {
  // Read-outs must be given in time order, since each stores the year's total up to and including
  // itself, and at least one dosimeter is needed, as the first one is credited with them all.
  ReportWearer w;
  w.wearer = std::move(name);
  w.dosimeters = std::move(dosimeters);
  double total = 0;
  for (const auto& [time, usv] : readOuts) {
    total += usv;
    // Characters 5 and 6 of the text are the month, made zero-based: "2026-03-31" goes to index 2.
    // Read-outs of the same month add up.
    const int month = std::stoi(time.substr(5, 2)) - 1;
    w.months[month].usv += usv;
    w.readOuts.push_back({LocalInstant(time), w.dosimeters.front(), {usv, false}, {total, false}});
  }
  w.year.usv = total;
  return w;
}

// Three wearers of 2026: one with a month over the monthly level, one at
// the limit whose counter saturated (a name with characters HTML must
// escape), and the stretches of no known wearer.
YearFigures Fixture() {
  // The first wearer's running totals are 120.5, 250.75 and 890.75 uSv. March, with 640, is over
  // the monthly level although the year stays far below its own.
  YearFigures y;
  y.year = 2026;
  y.wearers.push_back(Wearer("Babić Željka", {1234},
                             {{"2026-01-30T14:05:00+01:00", 120.5},
                              {"2026-02-27T09:00:00+01:00", 130.25},
                              {"2026-03-31T10:30:00+02:00", 640}}));
  ReportWearer h =
      Wearer("Horvat <Ivan> & \"Co\"", {2345},
             {{"2026-06-15T08:00:00+02:00", 9000}, {"2026-12-10T12:00:00+01:00", 12000}});
  // The lower bound is set by hand wherever the December read-out counts: its month (index 11),
  // the year, its own dose and the running total. June stays exact, so the tests can tell a marked
  // figure from an unmarked one. The year is 9000 + 12000 uSv, printed as 21.00 mSv.
  h.months[11].lowerBound = true;
  h.year.lowerBound = true;
  h.readOuts.back().sincePrevious.lowerBound = true;
  h.readOuts.back().yearTotal.lowerBound = true;
  y.wearers.push_back(h);
  y.wearers.push_back(Wearer("", {3456}, {{"2026-06-01T07:45:00+02:00", 15.5}}));
  // Each time repeats that dosimeter's latest read-out above, so a changed read-out must be
  // changed here too.
  y.dosimeters = {{1234, "Babić Željka", LocalInstant("2026-03-31T10:30:00")},
                  {2345, "Horvat <Ivan> & \"Co\"", LocalInstant("2026-12-10T12:00:00")},
                  {3456, "", LocalInstant("2026-06-01T07:45:00")}};
  return y;
}

// Binary mode keeps the line ends as stored, which a byte-for-byte comparison needs. A file that
// can't be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(YearFlags, LevelsAreReachedAtOrAbove) {
  // Doses are in uSv. The row at 20000 also expects investigate, because a year at the limit is
  // past the yearly level of 6000 as well.
  struct Case {
    double yearUsv, monthUsv;
    bool lowerBound;
    bool overLimit, investigate;
  } cases[] = {
      {19999.9999, 100, false, false, true},  // a hair below the limit
      {20000, 100, false, true, true},        // at the limit
      {5999.9999, 499.9999, false, false, false},
      {6000, 100, false, false, true},  // the yearly level
      {900, 500, false, false, true},   // the monthly level alone
      {900, 100, true, false, false},   // a lower bound flags itself only
  };
  for (const Case& c : cases) {
    ReportWearer w;
    w.year = {c.yearUsv, c.lowerBound};
    // Index 4 is the only month with a dose, so it must come out as the highest on every row,
    // however small it is.
    w.months[4] = {c.monthUsv, c.lowerBound};
    const WearerFlags f = FlagsOf(w, Levels{});
    EXPECT_EQ(f.overLimit, c.overLimit) << c.yearUsv;
    EXPECT_EQ(f.investigate, c.investigate) << c.yearUsv << " " << c.monthUsv;
    EXPECT_EQ(f.lowerBound, c.lowerBound);
    EXPECT_EQ(f.highestMonth, 4);
  }
  // With no dose at all there is no highest month, which is told by -1 and not by index 0, a real
  // January.
  ReportWearer none;
  EXPECT_EQ(FlagsOf(none, Levels{}).highestMonth, -1);
  EXPECT_EQ(FlagWords(FlagsOf(none, Levels{})), "");
}

TEST(YearFlags, LevelsFollowTheOptions) {
  ReportWearer w;
  // Doses are in uSv and levels in mSv: 1500 uSv is exactly the limit of 1.5 mSv and above the
  // level of 1. The months are empty, so the investigation flag can only come from the year.
  w.year = {1500, false};
  Levels levels;
  levels.limitMsv = 1.5;
  levels.investigateYearMsv = 1;
  const WearerFlags f = FlagsOf(w, levels);
  EXPECT_TRUE(f.overLimit);
  EXPECT_TRUE(f.investigate);
  EXPECT_EQ(FlagWords(f), "granica dosegnuta; istražna razina");
}

TEST(ReportNow, TakesRealDatesAndTimesOnly) {
  // Missing parts are filled with zeros, so a bare date becomes midnight, and the result always
  // has its seconds.
  EXPECT_EQ(ParseReportNow("2026-12-20"), "2026-12-20T00:00:00");
  EXPECT_EQ(ParseReportNow("2026-12-20T10:15"), "2026-12-20T10:15:00");
  EXPECT_EQ(ParseReportNow("2024-02-29T23:59:59"), "2024-02-29T23:59:59");
  // Besides dates and hours that don't exist, these are wrong in shape: a space for the T, the
  // dotted order, a one-digit second and an empty text.
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-12-20T24:00", "2026-12-20 10:15",
                          "20.12.2026", "2026-12-20T10:15:0", ""})
    EXPECT_EQ(ParseReportNow(bad), std::nullopt) << bad;
}

TEST(UnreadDosimeters, OlderThanTheDaysAtTheReportDate) {
  const std::vector<DosimeterSeen> all = {{1, "a", LocalInstant("2026-11-19T23:59:00")},
                                          {2, "b", LocalInstant("2026-11-18T08:00:00")},
                                          {3, "c", LocalInstant("2026-12-20T08:00:00")},
                                          {4, "d", LocalInstant("2025-01-02T08:00:00")}};
  // Age is counted in calendar days, not in hours. Dosimeter 1 was seen on 19 November at 23:59,
  // less than 31 full days before, but counts as 11 + 20 = 31. The result is ordered with the
  // longest unread first, so 4 comes before 2.
  const auto unread = UnreadDosimeters(all, "2026-12-20T10:00:00", 31);
  ASSERT_EQ(unread.size(), 2u);  // 31 days old is not yet unread; 32 is
  EXPECT_EQ(unread[0].number, 4);
  EXPECT_EQ(unread[1].number, 2);
  // One day to New Year, 31 in January and 28 to 1 March make 60, though barely 59 full days have
  // passed.
  EXPECT_EQ(DaysBetween(LocalInstant("2025-12-31T23:00:00"), "2026-03-01T00:00:00"), 60);
  // A report time that can't be read gives an empty list, not a list of every dosimeter.
  EXPECT_EQ(UnreadDosimeters(all, "no time", 31).size(), 0u);
}

TEST(YearSummary, TextAndCsvCarryTheMonthsTheYearAndTheFlags) {
  const YearFigures y = Fixture();
  const std::string wide = YearSummaryText(y, Levels{}, true);
  EXPECT_NE(wide.find("Babić Željka"), std::string::npos);
  EXPECT_NE(wide.find("bez imena"), std::string::npos);
  EXPECT_NE(wide.find("≥ 21.00  granica dosegnuta; istražna razina; zasićen brojač (≥)"),
            std::string::npos)
      << wide;
  // Within 100 columns: the months in two rows of six, each wearer on two
  // lines (three when the flags do not fit beside the second).
  const std::string text = YearSummaryText(y, Levels{});
  std::vector<std::string> lines;
  // The loop relies on the text ending in a newline: end + 1 then reaches the size and stops it.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
  }
  for (const std::string& line : lines) {
    size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and aren't counted, so "ć" with two
    // bytes and "≥" with three each take one column.
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(columns, 100u) << line;
  }
  const std::string under(36, ' ');
  // rfind with position 0 tests for a prefix. The third line is the second row of month names,
  // which must start with July under the same margin as the figures.
  EXPECT_EQ(lines[2].rfind(under + "     srp", 0), 0u) << text;
  // The year's total ends its line and the flags follow on a line of their own, since they don't
  // fit beside it.
  EXPECT_NE(text.find("≥ 21.00\n" + under), std::string::npos) << text;
  EXPECT_NE(text.find("\n" + under + "granica dosegnuta; istražna razina; zasićen brojač (≥)\n"),
            std::string::npos)
      << text;
  // The same figures as the wide text.
  auto figures = [](const std::string& t) {
    // Words that start with a digit and contain a point are kept, from the second line on. A "≥"
    // stands apart as its own word and drops out, leaving "21.00".
    std::vector<std::string> words;
    for (size_t at = t.find('\n'); at < t.size();) {
      const size_t start = t.find_first_not_of(" \n", at);
      if (start == std::string::npos) break;
      at = t.find_first_of(" \n", start);
      const std::string word = t.substr(start, at - start);
      if (word.find('.') != std::string::npos && std::isdigit(static_cast<unsigned char>(word[0])))
        words.push_back(word);
    }
    return words;
  };
  std::vector<std::string> narrowFigures = figures(text), wideFigures = figures(wide);
  // The two layouts give the figures in different orders, so both lists are sorted first. Repeated
  // figures stay in, so a month lost or printed twice still shows.
  std::sort(narrowFigures.begin(), narrowFigures.end());
  std::sort(wideFigures.begin(), wideFigures.end());
  EXPECT_EQ(narrowFigures, wideFigures);
  const std::string csv = YearSummaryCsv(y, Levels{});
  // The first CRLF ends the header, so the row compared is the first wearer's. Its highest month
  // is 3, counted from 1, where FlagsOf counts from 0.
  const size_t firstRow = csv.find("\r\n") + 2;
  EXPECT_EQ(csv.substr(firstRow, csv.find("\r\n", firstRow) - firstRow),
            "2026,Babić Željka,1234,3,120.5000,0,130.2500,0,640.0000,0,0.0000,0,0.0000,0,0.0000,0,"
            "0.0000,0,0.0000,0,0.0000,0,0.0000,0,0.0000,0,0.0000,0,890.7500,0,0,1,3"
            // the estimated columns, after the older ones
            ",0,0,0,0,0,0,0,0,0,0,0,0,0");
  // The CSV leaves a missing name empty, where the text prints "bez imena".
  EXPECT_NE(csv.find("2026,,3456,1,"), std::string::npos);
  EXPECT_NE(csv.find(",highest_month,m01_estimated,"), std::string::npos);
  EXPECT_NE(csv.find(",m12_estimated,year_estimated\r\n"), std::string::npos);

  // An estimated month is starred in the text, flagged in the CSV, and said.
  YearFigures estimated = y;
  // Index 2 is March, whose 640 uSv the text shows as 0.64 mSv.
  estimated.wearers[0].months[2].estimated = true;
  estimated.wearers[0].year.estimated = true;
  const std::string starred = YearSummaryText(estimated, Levels{});
  EXPECT_NE(starred.find("0.64*"), std::string::npos) << starred;
  EXPECT_NE(starred.find(std::string("* ") + kEstimateNote), std::string::npos);
  const std::string flagged = YearSummaryCsv(estimated, Levels{});
  // After the highest month come thirteen flags, twelve months and the year: the third and the
  // last are set.
  EXPECT_NE(flagged.find(",3,0,0,1,0,0,0,0,0,0,0,0,0,1\r\n"), std::string::npos) << flagged;
}

TEST(YearReportPage, MatchesTheReviewedPage) {
  // Source, time and version are fixed here because a value taken from the running system would
  // make the page differ from the stored one.
  ReportContext c{"ured/doze.sqlite", "2026-12-20T10:15:00", "0.2.0"};
  const std::string page = YearReportHtml(Fixture(), Levels{}, c);
  // These checks come before the update branch, so a run that rewrites the stored page still
  // reports a script, an outside address or an unescaped name.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http://"), std::string::npos);  // inline SVG needs no namespace
  EXPECT_EQ(page.find("<Ivan>"), std::string::npos);
  EXPECT_NE(page.find("Horvat &lt;Ivan&gt; &amp; &quot;Co&quot;"), std::string::npos);
  const std::string golden = std::string(DOZIMETAR_TEST_DATA) + "/golden/year_report_2026.html";
  // Only the exact value "1" rewrites the file. The run then ends without comparing, so a further
  // run without the variable is needed to check the new page.
  if (const char* update = std::getenv("DOZIMETAR_UPDATE_GOLDEN");
      update && !std::strcmp(update, "1")) {
    std::ofstream(golden, std::ios::binary) << page;
    return;
  }
  EXPECT_EQ(page, ReadText(golden)) << "differs from " << golden;
}

TEST(YearReportPage, AYearWithoutReadOutsSaysSo) {
  YearFigures y;
  y.year = 2030;
  // With no wearers the page must still be made, carrying the notice and no wearer section.
  const std::string page = YearReportHtml(y, Levels{}, {"a.sqlite", "2030-02-01T00:00:00", "1"});
  EXPECT_NE(page.find("Nema očitavanja u 2030. godini."), std::string::npos);
  EXPECT_EQ(page.find("class=\"wearer\""), std::string::npos);
}

TEST(DoseCharts, CumulativeCurveRisesToTheReadOutsAndShowsBothLevels) {
  const YearFigures y = Fixture();
  const Drawing d = CumulativeChart(y.wearers[0], 2026, Levels{});
  int dots = 0, levels = 0;
  const ChartPolyline* curve = nullptr;
  for (const ChartItem& item : d.items) {
    if (std::holds_alternative<ChartDot>(item)) ++dots;
    if (const auto* l = std::get_if<ChartLine>(&item); l && l->dashed) ++levels;
    // The pointer refers into d.items, so the drawing must stay unchanged while the curve is
    // checked.
    if (const auto* p = std::get_if<ChartPolyline>(&item)) curve = p;
  }
  EXPECT_EQ(dots, 3);
  EXPECT_EQ(levels, 2);
  ASSERT_NE(curve, nullptr);
  for (size_t i = 1; i < curve->points.size(); ++i) {
    // Equal neighbours are allowed, so level stretches and upright steps both pass; only a curve
    // that goes back in time or falls fails.
    EXPECT_GE(curve->points[i].first, curve->points[i - 1].first);
    EXPECT_LE(curve->points[i].second, curve->points[i - 1].second);  // y grows downwards
  }
}

TEST(DoseCharts, AxisStepsAreRound) {
  // Each result is the round step just above the first number divided by the second: 20 / 5 = 4
  // gives 5, 0.5 / 3 = 0.17 gives 0.2, and 156.4 / 5 = 31.28 gives 50.
  EXPECT_DOUBLE_EQ(NiceStep(20, 5), 5);
  EXPECT_DOUBLE_EQ(NiceStep(0.5, 3), 0.2);
  EXPECT_DOUBLE_EQ(NiceStep(156.4, 5), 50);
  // The decimals follow the step and not the value: a step of 0.2 needs one, a step of 5 none.
  EXPECT_EQ(AxisNumber(0.4, 0.2), "0.4");
  EXPECT_EQ(AxisNumber(15, 5), "15");
  EXPECT_EQ(MsvText({1234.5, true}), "≥ 1.23");
}

TEST(DoseCharts, AReadOutWithoutKnownDatesHasNoChart) {
  ReadOut r;
  // The records are there and only their dates are unknown, so the refusal comes from the dates
  // and not from an empty read-out.
  r.records.resize(3);
  for (DoseRecord& rec : r.records) rec.time.valid = false;
  Drawing d;
  std::string reason;
  EXPECT_FALSE(ReadOutChart(r, d, reason));
  EXPECT_EQ(reason, "no record with a known date to draw");
}

TEST(ChartRaster, DrawsOnWhiteInsideThePicture) {
  Drawing d;
  d.width = 40;
  d.height = 20;
  d.items.push_back(ChartLine{-10, 5, 100, 5, Ink::Limit});  // clipped, not a crash
  d.items.push_back(ChartBox{2, 10, 4, 4, Ink::Bar});
  d.items.push_back(ChartLabel{20, 19, "Ž≥", Ink::Text, Anchor::Middle});
  Framebuffer fb;
  Rasterise(d, fb);
  ASSERT_EQ(fb.width, 40);
  EXPECT_EQ(fb.At(0, 0), 15);
  EXPECT_EQ(fb.At(0, 5), 4);
  EXPECT_EQ(fb.At(39, 6), 4);  // two pixels thick
  EXPECT_EQ(fb.At(3, 11), 9);
  // Dark pixels are counted in a window around the centred label. It starts at x 8, right of the
  // box, which ends before x 6, so only the letters can add to the count.
  int ink = 0;
  for (int x = 8; x < 32; ++x)
    for (int y = 12; y < 20; ++y) ink += fb.At(x, y) == 0 ? 1 : 0;
  EXPECT_GT(ink, 10);
}

// A wearer's name in the PNG: "Kovač Šime" keeps its marks, drawn with the
// font's own glyphs of the letters, not as "Kovac Sime".
TEST(ChartRaster, CroatianLettersAreDrawnWithTheirMarks) {
  auto drawn = [](const std::string& text) {
    Drawing d;
    // Both names have ten letters at 8 pixels each, so they fill the picture exactly and each
    // letter sits in the same cell in both.
    d.width = 8 * 10;
    d.height = 10;
    d.items.push_back(ChartLabel{0, 8, text, Ink::Text});
    Framebuffer fb;
    Rasterise(d, fb);
    return fb;
  };
  const Framebuffer marked = drawn("Kovač Šime"), plain = drawn("Kovac Sime");
  EXPECT_NE(marked.pixels, plain.pixels);
  // The č in the fifth cell is the font's glyph of its code page 852 byte.
  const GlyphRows& c = Glyph(0x9F);
  // The cell starts at x 4 * 8 = 32, and a baseline of 8 puts the glyph's top row at y 1. Bit 0x80
  // is the leftmost pixel. Ink and blank pixels are both compared, so a stray mark fails as surely
  // as a missing one.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      EXPECT_EQ(marked.At(4 * 8 + col, 1 + row) == 0, (c[row] & (0x80 >> col)) != 0)
          << row << "," << col;
}

}  // namespace
}  // namespace dz::kex
