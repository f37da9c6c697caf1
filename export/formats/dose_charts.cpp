#include "export/formats/dose_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/formats/format_texts.h"
#include "export/readout/local_time.h"
#include "text/format.h"

namespace dz::kex {
namespace {

// The plot area of a chart: the box inside the axes.
struct Frame {
  double left, top, right, bottom;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

// The y axis from 0 to `top` in `step`s: grid lines, numbers and the unit.
void ValueAxis(Drawing& d, const Frame& f, double top, double step, const std::string& unit,
               Ink ink = Ink::Text) {
  for (int i = 0;; ++i) {
    const double v = i * step;
    if (v > top * (1 + 1e-9)) break;
    const double y = f.bottom - v / top * f.Height();
    if (i) d.items.push_back(ChartLine{f.left, y, f.right, y, Ink::Grid});
    d.items.push_back(ChartLabel{f.left - 6, y + 4, AxisNumber(v, step), ink, Anchor::End});
  }
  d.items.push_back(ChartLabel{14, (f.top + f.bottom) / 2, unit, ink, Anchor::Middle, true});
  d.items.push_back(ChartLine{f.left, f.top, f.left, f.bottom, Ink::Axis});
  d.items.push_back(ChartLine{f.left, f.bottom, f.right, f.bottom, Ink::Axis});
}

// A level as a dashed line across the plot, named at its right end.
void LevelLine(Drawing& d, const Frame& f, double value, double top, Ink ink,
               const std::string& name) {
  if (value <= 0 || value > top) return;
  const double y = f.bottom - value / top * f.Height();
  d.items.push_back(ChartLine{f.left, y, f.right, y, ink, true});
  d.items.push_back(ChartLabel{f.right - 4, y - 4, name, ink, Anchor::End});
}

// The month ticks of a year along the x axis, each month named in its middle.
void MonthAxis(Drawing& d, const Frame& f, int year) {
  const double days = DaysInYear(year);
  const long first = DayNumber(year, 1, 1);
  for (int m = 0; m < 12; ++m) {
    const double x0 = f.left + (DayNumber(year, m + 1, 1) - first) / days * f.Width();
    const double x1 =
        f.left + (m == 11 ? days : DayNumber(year, m + 2, 1) - first) / days * f.Width();
    if (m) d.items.push_back(ChartLine{x0, f.top, x0, f.bottom, Ink::Grid});
    d.items.push_back(ChartLine{x0, f.bottom, x0, f.bottom + 5, Ink::Axis});
    d.items.push_back(
        ChartLabel{(x0 + x1) / 2, f.bottom + 17, MonthShort(m), Ink::Text, Anchor::Middle});
  }
}

// The place of an instant on the year's axis (local wall clock), 0 to 1;
// nullopt outside the year.
std::optional<double> YearFraction(Instant at, int year) {
  int offset = 0;
  const CivilTime t = InstantToLocal(at, offset);
  if (t.year != year) return std::nullopt;
  const double day = DayNumber(t.year, t.month, t.day) - DayNumber(year, 1, 1) +
                     (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
  return day / DaysInYear(year);
}

double Msv(double usv) {
  return usv / 1000;
}

}  // namespace

double NiceStep(double top, int ticks) {
  if (top <= 0) return 1;
  const double raw = top / ticks;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10 * power;
}

std::string AxisNumber(double v, double step) {
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10, decimals) -
                                   std::round(step * std::pow(10, decimals))) > 1e-6)
    ++decimals;
  return FormatReal(v, 0, decimals);
}

std::string MsvText(const Dose& d) {
  return (d.lowerBound ? "≥ " : "") + FormatReal(Msv(d.usv), 0, 2);
}

// The ink of a figure that is only estimated or only a lower bound, else `plain`.
Ink FigureInk(const Dose& d, Ink plain) {
  if (d.lowerBound) return Ink::LowerBound;
  if (d.estimated) return Ink::Estimated;
  return plain;
}

Drawing CumulativeChart(const ReportWearer& w, int year, const Levels& levels) {
  Drawing d;
  d.width = 720;
  d.height = 300;
  d.title = format_texts::kCumulativeDose + WearerName(w.wearer) + format_texts::kIn +
            std::to_string(year) + format_texts::kYearMsv;
  const Frame f{56, 16, 704, 262};
  // The axis reaches the limit, so the chart shows how close the year comes to it.
  const double highest = std::max({Msv(w.year.usv), levels.limitMsv, levels.investigateYearMsv});
  const double step = NiceStep(highest, 5);
  const double top = std::ceil(highest / step - 1e-9) * step;
  ValueAxis(d, f, top, step, format_texts::kDoseMsvAxis);
  MonthAxis(d, f, year);
  LevelLine(d, f, levels.limitMsv, top, Ink::Limit,
            format_texts::kLimitLine + FormatReal(levels.limitMsv, 0, 2) + " mSv");
  LevelLine(
      d, f, levels.investigateYearMsv, top, Ink::Investigate,
      format_texts::kInvestigationLine + FormatReal(levels.investigateYearMsv, 0, 2) + " mSv");

  // The curve: 0 on 1 January, the year so far at the end of each month up
  // to the last with a dose (a month's end after the last read-out only when
  // dose lies beyond it, read out in the next year), and at each read-out.
  std::vector<std::pair<double, double>> points;
  auto at = [&](double fraction, double usv) {
    return std::pair<double, double>{f.left + fraction * f.Width(),
                                     f.bottom - Msv(usv) / top * f.Height()};
  };
  double last = 0;
  for (const ReportReadOut& r : w.readOuts)
    if (const auto x = YearFraction(r.time, year)) last = std::max(last, *x);
  int lastMonth = -1;
  for (int m = 0; m < 12; ++m)
    if (w.months[m].usv > 0) lastMonth = m;
  points.push_back(at(0, 0));
  double sum = 0;
  const long first = DayNumber(year, 1, 1);
  for (int m = 0; m <= lastMonth; ++m) {
    sum += w.months[m].usv;
    const double end = (DayNumber(year + (m == 11 ? 1 : 0), m == 11 ? 1 : m + 2, 1) - first) /
                       static_cast<double>(DaysInYear(year));
    if (m < lastMonth || end > last) points.push_back(at(end, sum));
  }
  std::vector<std::pair<double, double>> marks;
  std::vector<Ink> inks;
  for (const ReportReadOut& r : w.readOuts)
    if (const auto x = YearFraction(r.time, year)) {
      marks.push_back(at(*x, r.yearTotal.usv));
      inks.push_back(FigureInk(r.sincePrevious, Ink::Mark));
    }
  points.insert(points.end(), marks.begin(), marks.end());
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  d.items.push_back(ChartPolyline{points, Ink::Curve});
  for (size_t i = 0; i < marks.size(); ++i)
    d.items.push_back(
        ChartDot{marks[i].first, marks[i].second, inks[i] == Ink::Mark ? 3.5 : 5.0, inks[i]});
  return d;
}

Drawing MonthBarsChart(const ReportWearer& w, const Levels& levels) {
  Drawing d;
  d.width = 720;
  d.height = 170;
  d.title = format_texts::kMonthlyDoses + WearerName(w.wearer) + format_texts::kMsvInBrackets;
  const Frame f{56, 22, 704, 140};
  double highest = levels.investigateMonthMsv;
  for (const Dose& m : w.months) highest = std::max(highest, Msv(m.usv));
  const double step = NiceStep(highest, 3);
  const double top = std::ceil(highest / step - 1e-9) * step;
  ValueAxis(d, f, top, step, "mSv");
  const double slot = f.Width() / 12;
  for (int m = 0; m < 12; ++m) {
    const Dose& dose = w.months[m];
    const double height = std::min(Msv(dose.usv), top) / top * f.Height();
    const bool flagged = AtOrAbove(dose.usv, levels.investigateMonthMsv);
    const double x = f.left + m * slot;
    const Ink ink = FigureInk(dose, flagged ? Ink::BarFlagged : Ink::Bar);
    if (height > 0)
      d.items.push_back(ChartBox{x + slot * 0.15, f.bottom - height, slot * 0.7, height, ink});
    if (dose.usv > 0 || dose.lowerBound)
      // A figure the page may hide where the letters are too large for the
      // bars (a phone): the month table under the chart holds it too.
      d.items.push_back(ChartLabel{x + slot / 2, f.bottom - height - 4, MsvText(dose), Ink::Faint,
                                   Anchor::Middle, false, "value"});
    d.items.push_back(
        ChartLabel{x + slot / 2, f.bottom + 16, MonthShort(m), Ink::Text, Anchor::Middle});
  }
  // The level's name is in the legend under the chart: on its line it would
  // lie on the figures of the months that come close to it.
  if (levels.investigateMonthMsv > 0 && levels.investigateMonthMsv <= top) {
    const double y = f.bottom - levels.investigateMonthMsv / top * f.Height();
    d.items.push_back(ChartLine{f.left, y, f.right, y, Ink::Investigate, true});
  }
  return d;
}

namespace {

int64_t EpochSeconds(const EventTime& t) {
  return DayNumber(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string TickText(int64_t seconds, bool withTime) {
  const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t inDay = seconds - days * 86400;
  // Back from days to a civil date (the inverse of DayNumber).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  char text[32];
  if (withTime)
    std::snprintf(text, sizeof text, "%02d.%02d. %02d:%02d", day, month,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60));
  else
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
  return text;
}

// Ticks along a time axis from `from` to `to` (seconds): a round step of
// hours or days, aligned on midnight.
void TimeAxis(Drawing& d, const Frame& f, int64_t from, int64_t to, bool labels) {
  static constexpr int64_t kSteps[] = {3600,       7200,       3 * 3600,    6 * 3600,   12 * 3600,
                                       86400,      2 * 86400,  7 * 86400,   14 * 86400, 28 * 86400,
                                       56 * 86400, 91 * 86400, 182 * 86400, 364 * 86400};
  const int64_t span = std::max<int64_t>(to - from, 1);
  int64_t step = kSteps[std::size(kSteps) - 1];
  for (int64_t s : kSteps)
    if (span / s <= 6) {
      step = s;
      break;
    }
  const int64_t midnight = from - ((from % 86400) + 86400) % 86400;
  for (int64_t t = midnight; t <= to; t += step) {
    if (t < from) continue;
    const double x = f.left + static_cast<double>(t - from) / span * f.Width();
    d.items.push_back(ChartLine{x, f.top, x, f.bottom, Ink::Grid});
    d.items.push_back(ChartLine{x, f.bottom, x, f.bottom + 5, Ink::Axis});
    if (labels)
      d.items.push_back(
          ChartLabel{x, f.bottom + 18, TickText(t, step < 86400), Ink::Text, Anchor::Middle});
  }
}

}  // namespace

bool ReadOutChart(const ReadOut& r, Drawing& out, std::string& reason) {
  std::vector<const DoseRecord*> records;
  for (const DoseRecord& rec : r.records)
    if (rec.time.valid) records.push_back(&rec);
  if (records.empty()) {
    reason = "no record with a known date to draw";
    return false;
  }
  const int64_t from = EpochSeconds(records.front()->time);
  const int64_t to = std::max(EpochSeconds(records.back()->time), from + 1);
  double doseTop = 0, rateTop = 0;
  for (const DoseRecord* rec : records) {
    doseTop = std::max(doseTop, rec->doseUsv);
    if (rec->rateUsvH) rateTop = std::max(rateTop, *rec->rateUsvH);
  }
  const double doseStep = NiceStep(doseTop > 0 ? doseTop : 1, 5);
  const double doseMax = std::max(1.0, std::ceil(doseTop / doseStep - 1e-9)) * doseStep;
  const double rateStep = NiceStep(rateTop > 0 ? rateTop : 1, 4);
  const double rateMax = std::max(1.0, std::ceil(rateTop / rateStep - 1e-9)) * rateStep;

  Drawing& d = out;
  d = Drawing{};
  d.width = 800;
  d.height = 530;
  d.title = format_texts::kDosimeterNumberThen + std::to_string(r.file.summary.dosimeter) +
            format_texts::kDoseAndRate;
  d.items.push_back(ChartLabel{64, 18,
                               format_texts::kDosimeterNumberIs +
                                   std::to_string(r.file.summary.dosimeter) +
                                   format_texts::kChartUser + UserText(r.file.summary),
                               Ink::Text});
  const Frame dose{64, 34, 784, 264}, rate{64, 310, 784, 480};
  auto x = [&](const Frame& f, const DoseRecord* rec) {
    return f.left + static_cast<double>(EpochSeconds(rec->time) - from) / (to - from) * f.Width();
  };
  ValueAxis(d, dose, doseMax, doseStep, format_texts::kDoseUsvAxis, Ink::Curve);
  TimeAxis(d, dose, from, to, false);
  ValueAxis(d, rate, rateMax, rateStep, format_texts::kRateAxis, Ink::Rate);
  TimeAxis(d, rate, from, to, true);
  ChartPolyline doseLine{{}, Ink::Curve}, rateLine{{}, Ink::Rate};
  double before = x(rate, records.front());
  for (const DoseRecord* rec : records) {
    doseLine.points.emplace_back(x(dose, rec),
                                 dose.bottom - rec->doseUsv / doseMax * dose.Height());
    // The rate holds over the step before the record: drawn as a level from
    // the record before to this one.
    const double here = x(rate, rec);
    if (rec->rateUsvH) {
      const double y = rate.bottom - *rec->rateUsvH / rateMax * rate.Height();
      rateLine.points.emplace_back(before, y);
      rateLine.points.emplace_back(here, y);
    }
    before = here;
  }
  d.items.push_back(std::move(doseLine));
  if (!rateLine.points.empty()) d.items.push_back(std::move(rateLine));
  d.items.push_back(ChartLabel{784, 524, format_texts::kTimeAxis, Ink::Faint, Anchor::End});
  return true;
}

}  // namespace dz::kex
