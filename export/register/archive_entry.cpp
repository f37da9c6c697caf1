/*
 * Flattens a derived read-out into the entry a backend's Import takes, keeping no state, so equal
 * input gives an equal entry. The point time is settled first, because the saturation time further
 * down falls back on it.
 */
#include "export/register/archive_entry.h"

#include <algorithm>

#include "text/latin_letters.h"

namespace dz::kex {

NewReadOut ArchiveEntry(const ReadOut& r, const std::string& contentHash) {
  const Summary& s = r.file.summary;
  NewReadOut e;
  e.dosimeter = s.dosimeter;
  e.startBytes.assign(s.start.begin(), s.start.end());
  e.startTime = r.startInstant;
  e.fileName = r.name;
  e.contentHash = contentHash;
  e.readOutTime = r.readOutInstant;
  e.readOutShown = IsoShown(s.readOut);
  // A read-out at 1000 with a last record at 1060 gets the point 1060; records without an instant
  // leave it alone.
  e.pointTime = r.readOutInstant;
  for (const DoseRecord& d : r.records)
    if (d.instant) e.pointTime = std::max(e.pointTime, *d.instant);
  // Names compared as people type them: one form for each, whatever the file.
  e.wearer = ToNfc(UserText(s));
  e.source = s.source;
  e.unitInFile = UnitName(s.unit);
  e.doseShown = s.doseText;
  const Calibration& c = r.file.calibration;
  e.calibration = std::to_string(c.refSensitivity) + " " + std::to_string(c.refDivider) + " " +
                  std::to_string(c.source) + " " + std::to_string(c.adjSensitivity) + " " +
                  std::to_string(c.adjDivider);
  for (const Diagnostic& w : r.warnings)
    e.warnings += (w.line ? std::to_string(w.line) + ": " : std::string()) + w.text + "\n";
  e.totalImpulses = s.totalImpulses;
  e.totalUsv = r.totalUsv;
  e.keepsRecords = s.keepsRecords;
  e.storedRecords = s.storedRecords;
  e.factorC = r.factorC;
  // The value is used as a position in records, counted from 0, not as a record's number.
  if (r.saturatedRecord) {
    e.saturatedAt =
        r.records[static_cast<size_t>(*r.saturatedRecord)].instant.value_or(e.pointTime);
  }
  // The summary may be saturated with no record at the limit.
  if (!e.saturatedAt && s.totalImpulses >= kSaturatedTotal) e.saturatedAt = e.pointTime;
  e.records.reserve(r.records.size());
  for (const DoseRecord& d : r.records)
    e.records.push_back(
        {d.number, d.line, d.offsetSeconds, d.instant, d.impulses, d.doseUsv, d.specialSeconds});
  return e;
}

}  // namespace dz::kex
