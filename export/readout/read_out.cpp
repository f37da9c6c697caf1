/*
 * Turns a data file into a read-out: records with doses in uSv, rates and instants, and warnings
 * about what does not agree. ReadReadOut parses the bytes and hands the result to DeriveReadOut,
 * which fixes factor C first because the doses are computed with it, then builds the records in
 * file order, and runs the checks last, on the filled ReadOut. Bytes that do not parse and a
 * factor C that cannot be found end the work with an error; the checks only add warnings, which
 * are sorted by line at the end.
 */
#include "export/readout/read_out.h"

#include <algorithm>
#include <cmath>

#include "data/dose.h"
#include "data/memory_map.h"
#include "text/cp852.h"
#include "text/format.h"

namespace dz::kex {
namespace {

// The factors C whose dose of the summary's impulses prints as the summary does.
std::vector<int> SummaryFactors(const Summary& s) {
  // Filled in ascending order; Range and the choice of the middle factor in FixFactorC rely on
  // that.
  std::vector<int> fits;
  // Counted in an int: a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c <= 255; ++c) {
    const auto factor = static_cast<uint8_t>(c);
    // Compared as printed text, not as numbers: the rounding to one decimal (uSv) or two (mR) is
    // the tolerance, so several neighbouring factors can fit the same summary.
    const std::string shown = s.unit == Unit::Usv
                                  ? FormatReal(ImpulsesToUsv(factor, s.totalImpulses), 0, 1)
                                  : FormatReal(ImpulsesToMr(factor, s.totalImpulses), 0, 2);
    if (shown == s.doseText) fits.push_back(c);
  }
  return fits;
}

// C = round(2621440 / S) of the readjust sensitivity S, when that is a factor.
std::optional<int> CalibrationFactor(const Calibration& cal) {
  // Zero would divide by zero below, and a negative sensitivity can give no factor.
  if (cal.adjSensitivity <= 0) return std::nullopt;
  const double c = std::round(2621440.0 / cal.adjSensitivity);
  // Tested before the cast to int. S = 26214 gives 100.002, so C = 100; S = 10000 gives 262, which
  // is no 8-bit factor, so there is none. Zero is refused here, though SummaryFactors tries it.
  if (c < 1 || c > 255) return std::nullopt;
  return static_cast<int>(c);
}

// Needs at least one factor, as front() and back() of an empty vector are undefined; FixFactorC
// calls it only when there are some. It names just the lowest and the highest.
std::string Range(const std::vector<int>& fits) {
  if (fits.size() == 1) return "C = " + std::to_string(fits.front());
  return "C = " + std::to_string(fits.front()) + " to " + std::to_string(fits.back());
}

// Fixes factor C from the summary, checked against the calibration line;
// the instrument's own factor, when the file was saved just now, is used as
// it is, and the file is only checked against it.
bool FixFactorC(ReadOut& r, std::optional<uint8_t> instrumentC, Diagnostic& error) {
  const Summary& s = r.file.summary;
  const Calibration& cal = r.file.calibration;
  const std::vector<int> fits = SummaryFactors(s);
  const std::optional<int> fromCal = CalibrationFactor(cal);
  const std::string dose = "the summary's " + s.doseText + " " + UnitName(s.unit) + " of " +
                           std::to_string(s.totalImpulses) + " impulses";
  const std::string calText =
      "the readjust sensitivity " + std::to_string(cal.adjSensitivity) + " of the calibration line";
  // The instrument's own factor wins even when the summary contradicts it; the disagreement is
  // only told. This return also means that no instrument factor is in play when the fits turn out
  // empty further down.
  if (instrumentC && std::find(fits.begin(), fits.end(), *instrumentC) == fits.end()) {
    r.factorC = *instrumentC;
    r.warnings.push_back(
        {s.doseLine, dose + " fit " + (fits.empty() ? "no factor C" : Range(fits)) +
                         "; the instrument's C = " + std::to_string(*instrumentC) + " is used"});
    return true;
  }
  // One of several fits is confirmed by the instrument, so no warning is due. With a single fit
  // equal to it, control goes on to the single-fit case, which sets the same value and still
  // compares the calibration line.
  if (instrumentC && fits.size() > 1) {
    r.factorC = *instrumentC;
    return true;
  }
  // Without a fit the calibration line is the last source for C. If it gives none either, no dose
  // can be computed, and this is the one case in which the function fails.
  if (fits.empty()) {
    if (!fromCal) {
      error = {s.doseLine, dose + " fits no factor C, and " + calText + " gives none"};
      return false;
    }
    r.factorC = static_cast<uint8_t>(*fromCal);
    r.warnings.push_back({s.doseLine, dose + " fits no factor C; C = " + std::to_string(*fromCal) +
                                          " of " + calText + " is used"});
    return true;
  }
  if (fits.size() == 1) {
    r.factorC = static_cast<uint8_t>(fits.front());
    // The summary outranks the calibration line, so a differing sensitivity changes nothing but is
    // reported, at the calibration's line.
    if (fromCal && *fromCal != fits.front()) {
      r.warnings.push_back({cal.line, "factor C: " + dose +
                                          " give C = " + std::to_string(fits.front()) + ", " +
                                          calText + " gives C = " + std::to_string(*fromCal) +
                                          "; the summary's is used"});
    }
    return true;
  }
  const bool calFits = fromCal && std::find(fits.begin(), fits.end(), *fromCal) != fits.end();
  // Several fits: the calibration's factor decides if it is among them, else the middle one, which
  // keeps the error small on either side. For 98, 99, 100, 101 the index is 4 / 2 = 2, so C = 100.
  r.factorC = static_cast<uint8_t>(calFits ? *fromCal : fits[fits.size() / 2]);
  r.warnings.push_back(
      {s.doseLine,
       "factor C cannot be fixed exactly: " + dose + " fit " + Range(fits) +
           (calFits ? "; C = " + std::to_string(*fromCal) + " of " + calText +
                          " is among them and is used"
                    : "; C = " + std::to_string(r.factorC) + " from the middle of them is used" +
                          (fromCal ? " (" + calText + " gives C = " + std::to_string(*fromCal) + ")"
                                   : ""))});
  return true;
}

// A clock that was never set shows a year far off; a record after the
// read-out or a start after it means one of the two clocks is wrong.
void CheckTimes(ReadOut& r) {
  const Summary& s = r.file.summary;
  LocalFit fit = LocalFit::Exact;
  // Stored here, not in DeriveReadOut, because the fit is wanted for the warning too.
  // CheckDoseAfterLastRecord reads startInstant when there are no records, so this function has to
  // run before it.
  r.startInstant = StartInstant(s.start, &fit);
  if (fit != LocalFit::Exact) {
    r.warnings.push_back(
        {0, "the start time " + IsoStart(s.start) +
                (fit == LocalFit::Gap
                     ? " falls in the hour the clocks were put forward: it is ambiguous, taken as "
                     : " falls in the hour the clocks were put back: it is ambiguous, taken as ") +
                IsoInstant(r.startInstant)});
  }
  auto outside = [](int year) { return year < 1990 || year > 2099; };
  if (r.startInstant) {
    // The first start byte counts years from 1900: 126 is 2026.
    const int year = 1900 + s.start[0];
    if (outside(year)) {
      r.warnings.push_back({0, "the start time is in the year " + std::to_string(year) +
                                   ": the instrument's clock was not set"});
    }
    if (*r.startInstant > r.readOutInstant) {
      r.warnings.push_back({0, "the start time " + IsoInstant(r.startInstant) +
                                   " is after the read-out time " + IsoLocal(r.readOutInstant)});
    }
  }
  // Judged by the year as the summary shows it, before any conversion to an instant.
  if (outside(s.readOut.year)) {
    r.warnings.push_back({0, "the read-out time is in the year " + std::to_string(s.readOut.year) +
                                 ": the PC's clock was not set"});
  }
  // Starts as true when the start's year has been reported: the records' dates build on the start,
  // and the same fault would be told again.
  bool yearTold = r.startInstant && outside(1900 + s.start[0]);
  bool lateTold = false;
  // At most one warning of each kind comes from this loop, at the first record concerned; a wrong
  // clock would otherwise give one for nearly every record.
  for (const DoseRecord& d : r.records) {
    if (!d.instant) continue;
    if (!yearTold && d.time.valid && outside(d.time.year)) {
      r.warnings.push_back({d.line, "record " + std::to_string(d.number) + " is in the year " +
                                        std::to_string(d.time.year) +
                                        ": the instrument's clock was not set"});
      yearTold = true;
    }
    if (!lateTold && *d.instant > r.readOutInstant) {
      r.warnings.push_back(
          {d.line, "record " + std::to_string(d.number) + " at " + IsoInstant(d.instant) +
                       " is later than the read-out time " + IsoLocal(r.readOutInstant)});
      lateTold = true;
    }
  }
  if (r.saturatedRecord) {
    // saturatedRecord is an index into records, not the record's printed number.
    const DoseRecord& d = r.records[static_cast<size_t>(*r.saturatedRecord)];
    r.warnings.push_back({d.line, "counter saturated at record " + std::to_string(d.number) +
                                      ": the dose from here on is at least " +
                                      FormatReal(d.doseUsv, 0, 4) + " uSv"});
  } else if (s.totalImpulses >= kSaturatedTotal) {
    r.warnings.push_back({s.doseLine, "counter saturated at the read-out: the dose is at least " +
                                          FormatReal(r.totalUsv, 0, 4) + " uSv"});
  }
}

// The highest dose rate the instrument can show, so count: its 16-bit rate
// count (doubled from firmware 126 on, all of which show uSv) times its 8-bit
// multiplier, over 64 for uSv/h or over 1024 for mR/h (10 uSv a mR).
double TopRateUsvPerHour(Unit unit) {
  // The factor 255.0 makes the whole product a double, so no integer division cuts it. It comes to
  // about 522232 uSv/h for uSv and about 163198 uSv/h for mR.
  return unit == Unit::Usv ? 255.0 * 2 * 65535 / 64 : 255.0 * 65535 / 1024 * 10;
}
// The instrument's clock and the PC's may disagree by this much over a
// measuring period, which shortens the time after the last record.
constexpr int64_t kClockSlackSeconds = 300;

// The summary's total counts on after the last record (or the start): a rise
// faster than the instrument can count in the time up to the read-out is no
// dose it counted (a changed byte, a file edited by hand).
void CheckDoseAfterLastRecord(ReadOut& r) {
  const DoseRecord* last = r.records.empty() ? nullptr : &r.records.back();
  // A last record without an instant is not replaced by the start time: the check is then left
  // out.
  const std::optional<Instant> from = last ? last->instant : r.startInstant;
  if (!from || *from > r.readOutInstant) return;  // no time, or told as a clock fault
  // Negative when the total lies below the last record's. That passes the comparison below, and
  // CheckRecords reports it by itself.
  const double after = r.totalUsv - (last ? last->doseUsv : 0.0);
  // At least 300 here, since an instant after the read-out has already returned. A last record 60
  // s before the read-out allows 360 s, which at 522232 uSv/h is about 52223 uSv.
  const int64_t seconds = r.readOutInstant - *from + kClockSlackSeconds;
  const double top = TopRateUsvPerHour(r.file.summary.unit);
  if (after <= top * static_cast<double>(seconds) / 3600.0) return;
  const std::string since = last ? "record " + std::to_string(last->number) : "the start time";
  r.warnings.push_back({r.file.summary.doseLine,
                        "the summary's total is " + FormatReal(after, 0, 1) + " uSv above " +
                            since + " with " + std::to_string(r.readOutInstant - *from) +
                            " s to the read-out: more than the " + FormatReal(top, 0, 0) +
                            " uSv/h the instrument can count; the total is doubtful"});
}

// Adds warnings in whatever order the checks run, as DeriveReadOut sorts them afterwards. Needs
// the records, totalUsv, readOutInstant and saturatedRecord to be set.
void CheckRecords(ReadOut& r) {
  const Summary& s = r.file.summary;
  // The count is compared only when the summary says that records are kept.
  if (s.keepsRecords && s.storedRecords != static_cast<int>(r.records.size())) {
    r.warnings.push_back({s.countLine, "the summary counts " + std::to_string(s.storedRecords) +
                                           " records, the file holds " +
                                           std::to_string(r.records.size())});
  }
  // A full memory writes no more records while the total counts on: the dose
  // after the last record has no time of its own, only its bounds.
  if (static_cast<int>(r.records.size()) >= kMaxEventRecords) {
    const DoseRecord& last = r.records.back();
    r.warnings.push_back({s.countLine, "event memory full with " +
                                           std::to_string(kMaxEventRecords) + " records: the " +
                                           FormatReal(r.totalUsv - last.doseUsv, 0, 4) +
                                           " uSv after record " + std::to_string(last.number) +
                                           " have no time of their own; the register spreads "
                                           "them up to the read-out"});
  }
  if (!r.records.empty() && s.totalImpulses < r.records.back().impulses) {
    r.warnings.push_back({s.doseLine, "the summary's total of " + std::to_string(s.totalImpulses) +
                                          " impulses is below the last record's " +
                                          std::to_string(r.records.back().impulses)});
  }
  // StartInstant gives nothing for such a month, so no record has an instant and the comparisons
  // with the read-out time are passed over; this warning tells why.
  if (s.start[1] < 1 || s.start[1] > 12) {
    r.warnings.push_back({0, "the start time's month " + std::to_string(s.start[1]) +
                                 " is no month: the records' dates are unknown"});
  }
  // The order matters: CheckTimes sets startInstant, which the dose check needs when the file has
  // no records.
  CheckTimes(r);
  CheckDoseAfterLastRecord(r);
  // Starts at 1 and compares each record with the one before it, so no record or a single one
  // needs no special case. Equal totals and equal times pass.
  for (size_t i = 1; i < r.records.size(); ++i) {
    const DoseRecord& a = r.records[i - 1];
    const DoseRecord& b = r.records[i];
    if (b.impulses < a.impulses) {
      r.warnings.push_back({b.line, "the running total goes back from " +
                                        std::to_string(a.impulses) + " to " +
                                        std::to_string(b.impulses) + " impulses"});
    }
    if (b.offsetSeconds < a.offsetSeconds) {
      r.warnings.push_back({b.line, "the time goes back by " +
                                        std::to_string(a.offsetSeconds - b.offsetSeconds) +
                                        " s from record " + std::to_string(a.number)});
    }
  }
  // Ordinary records come at a fixed interval; the usual step between two of
  // them (the median) is that interval.  A step of more than half as much again
  // means records are missing or the instrument stood still.
  std::vector<const DoseRecord*> ordinary;
  // Special records are left out because they fall between the regular ones and would shorten the
  // steps. A step then runs from one ordinary record to the next, whatever lies between.
  for (const DoseRecord& d : r.records)
    if (!d.special) ordinary.push_back(&d);
  std::vector<int64_t> steps;
  for (size_t i = 1; i < ordinary.size(); ++i) {
    const int64_t step = ordinary[i]->offsetSeconds - ordinary[i - 1]->offsetSeconds;
    // Steps of zero or backwards say nothing about the interval and would pull the median down.
    if (step > 0) steps.push_back(step);
  }
  // With fewer than three steps no usual interval can be told, so no gap is reported.
  if (steps.size() < 3) return;
  std::vector<int64_t> sorted = steps;
  // Only the middle element has to be in its place, so a full sort is not needed. With an even
  // count it is the upper of the two middle ones.
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const int64_t interval = sorted[sorted.size() / 2];
  // Walks the records again instead of `steps`, whose indexes no longer match them once a step has
  // been dropped.
  for (size_t i = 1; i < ordinary.size(); ++i) {
    const int64_t step = ordinary[i]->offsetSeconds - ordinary[i - 1]->offsetSeconds;
    // The test step > 1.5 * interval in whole numbers. At an interval of 600 s a step of 900 s
    // passes (1800 against 1800), one of 901 s is a gap.
    if (step * 2 > interval * 3) {
      r.warnings.push_back({ordinary[i]->line, "a gap of " + std::to_string(step) +
                                                   " s since record " +
                                                   std::to_string(ordinary[i - 1]->number) +
                                                   ", where the records come every " +
                                                   std::to_string(interval) + " s"});
    }
  }
}

}  // namespace

bool DeriveReadOut(std::string name, File file, ReadOut& out, Diagnostic& error,
                   std::optional<uint8_t> instrumentC) {
  // Clears whatever the caller's object held, so nothing of an earlier read-out stays. After a
  // failure it holds the name, the file and its notes, but no records.
  out = ReadOut{};
  out.name = std::move(name);
  out.file = std::move(file);
  // The parser's notes go in first; the stable sort at the end keeps them ahead of the warnings
  // made here for the same line.
  for (const Diagnostic& d : out.file.notes) out.warnings.push_back(d);
  if (!FixFactorC(out, instrumentC, error)) return false;
  const uint8_t c = out.factorC;
  out.totalUsv = ImpulsesToUsv(c, out.file.summary.totalImpulses);
  out.records.reserve(out.file.records.size());
  const ShownTime& shown = out.file.summary.readOut;
  // The read-out time is wall-clock time without a zone and is read in the zone of the machine
  // running this. No fit is asked for, so an hour skipped or passed twice gives no warning here.
  out.readOutInstant = LocalToInstant(SecondsFromCivil(
      {shown.year, shown.month, shown.day, shown.hour, shown.minute, shown.second}));
  const std::optional<Instant> start = StartInstant(out.file.summary.start);
  // Zero dose and zero offset stand for the start of the measurement, so the first record's step
  // and rate are counted from there.
  double lastDose = 0;
  int64_t lastOffset = 0;
  for (const RecordLine& line : out.file.records) {
    const EventRecord record = line.Record();
    DoseRecord d;
    d.number = line.number;
    d.line = line.line;
    d.time = ComputeEventTime(out.file.summary.start, record);
    d.offsetSeconds = record.OffsetSeconds();
    // The start is converted once and elapsed seconds are added. Converting each record's
    // wall-clock time instead would make the steps jump by an hour where the clocks change.
    if (start) d.instant = *start + d.offsetSeconds;
    d.impulses = record.Total();
    d.doseUsv = ImpulsesToUsv(c, d.impulses);
    // A difference of running totals, hence negative where the total goes back; CheckRecords warns
    // of that.
    d.stepUsv = d.doseUsv - lastDose;
    const int64_t seconds = d.offsetSeconds - lastOffset;
    // A step of 0.5 uSv in 600 s gives 3 uSv/h. With no time passed, or time going back, the rate
    // keeps its default, which also avoids a division by zero.
    if (seconds > 0) d.rateUsvH = d.stepUsv * 3600.0 / static_cast<double>(seconds);
    d.special = record.IsSpecial();
    d.specialSeconds = record.Kind();
    lastDose = d.doseUsv;
    lastOffset = d.offsetSeconds;
    // Keeps the first such record only. The index is taken before push_back, when size() is still
    // this record's own position.
    if (!out.saturatedRecord && d.impulses >= kSaturatedTotal)
      out.saturatedRecord = static_cast<int>(out.records.size());
    out.records.push_back(d);
  }
  CheckRecords(out);
  // Warnings that belong to no line carry 0 and so come first. The sort must be stable to keep
  // those of one line in the order they were made.
  std::stable_sort(out.warnings.begin(), out.warnings.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return true;
}

bool ReadReadOut(std::string name, std::string_view bytes, ReadOut& out, Diagnostic& error,
                 std::optional<uint8_t> instrumentC) {
  File file;
  // On a parse error `out` is left as the caller had it, unlike a failure in DeriveReadOut, which
  // has already reset it.
  if (!ReadFile(bytes, file, error)) return false;
  return DeriveReadOut(std::move(name), std::move(file), out, error, instrumentC);
}

namespace {

// "YYYY-MM-DDThh:mm:ss" of six numbers, each written in its width with
// leading zeros (a year beyond four digits keeps all of them).
std::string Iso(int year, int month, int day, int hour, int minute, int second) {
  std::string text = std::to_string(year);
  // Pads short years only: 987 becomes "0987".
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  const int parts[5] = {month, day, hour, minute, second};
  const char separators[5] = {'-', '-', 'T', ':', ':'};
  for (int i = 0; i < 5; ++i) {
    text += separators[i];
    if (parts[i] < 10) text += '0';
    text += std::to_string(parts[i]);
  }
  return text;
}

}  // namespace

std::string IsoTime(const EventTime& t) {
  // No text for a time that could not be computed, so callers get an empty string and not made-up
  // fields.
  if (!t.valid) return "";
  return Iso(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string IsoStart(const StartTime& start) {
  // A default EventRecord adds nothing of its own, so the start goes through the same computation
  // and validity test as the records' times.
  return IsoTime(ComputeEventTime(start, EventRecord{}));
}

std::optional<Instant> StartInstant(const StartTime& start, LocalFit* fit) {
  // Set before the early return, so the caller's variable has a defined value even when there is
  // no instant.
  if (fit) *fit = LocalFit::Exact;
  if (start[1] < 1 || start[1] > 12) return std::nullopt;
  // Only the month is checked. Day, hour, minute and second may run past their range and carry
  // over: hour 24 becomes 00:00 of the next day.
  const int64_t local = DaysFromCivil(1900 + start[0], start[1], start[2]) * 86400 +
                        int64_t{start[3]} * 3600 + int64_t{start[4]} * 60 + start[5];
  return LocalToInstant(local, fit);
}

StartTime StartBytes(const std::string& bytes) {
  // Zeroed first: a short string leaves the remaining fields 0, and bytes beyond the array are
  // ignored. With fewer than two bytes the month stays 0, for which StartInstant gives no instant.
  StartTime start{};
  for (size_t i = 0; i < start.size() && i < bytes.size(); ++i)
    start[i] = static_cast<uint8_t>(bytes[i]);
  return start;
}

std::string IsoInstant(const std::optional<Instant>& at) {
  return at ? IsoLocal(*at) : std::string();
}

std::string IsoShown(const ShownTime& t) {
  return Iso(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string UserText(const Summary& s) {
  // Converted first, then stripped of the spaces at its end; spaces at the front stay. A text of
  // nothing but spaces becomes empty, which the loop tests before it calls back().
  std::string text = Cp852ToScreen(s.userBytes);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const char* UnitName(Unit unit) {
  return unit == Unit::Usv ? "uSv" : "mR";
}

}  // namespace dz::kex
