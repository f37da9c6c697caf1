#include "station/filing.h"

#include "data/memory_map.h"
#include "service/unattended_reset.h"
#include "station/station_texts.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr int kSuccessToneHz = 1200;
constexpr int kSuccessToneMs = 150;
constexpr int kErrorToneHz = 300;
constexpr int kErrorToneMs = 600;
// A dose at a level: high and low in turn, three times, unlike either.
constexpr int kAlertHighHz = 1800;
constexpr int kAlertLowHz = 900;
constexpr int kAlertToneMs = 120;
constexpr int kAlertRepeats = 3;

std::string Msv(double usv, bool lowerBound) {
  return (lowerBound ? ">= " : "") + FormatReal(usv / 1000, 0, 3) + station_texts::kMsv;
}

// The alert of a wearer whose month or year reached a level: which level,
// the figure and the level it reached.
void CheckLevels(const DoseLevels& levels, const ArchiveFiling& f, ReadOutResult& r) {
  if (!f.figuresKnown) return;
  r.alert = LevelOf(levels, f.monthUsv, f.yearUsv);
  const std::string year = station_texts::kYear + Msv(f.yearUsv, f.lowerBound);
  const std::string month = station_texts::kMonth + Msv(f.monthUsv, f.lowerBound);
  switch (r.alert) {
    case LevelReached::Limit:
      r.alertText = station_texts::kLimitReached + year + station_texts::kLimitIs +
                    LevelText(levels.limitMsv) + ")";
      break;
    case LevelReached::Investigation: {
      std::string what;
      if (DoseAtOrAbove(f.monthUsv, levels.investigateMonthMsv))
        what = month + station_texts::kLevelIs + LevelText(levels.investigateMonthMsv) + ")";
      if (DoseAtOrAbove(f.yearUsv, levels.investigateMsv))
        what += (what.empty() ? "" : ", ") + year + station_texts::kLevelIs +
                LevelText(levels.investigateMsv) + ")";
      r.alertText = station_texts::kInvestigationLevel + what;
      break;
    }
    case LevelReached::None:
      break;
  }
}

// The reset of a memory at least `percent` full, once the read-out is filed:
// only while the instrument holds what the saved file holds, and undone
// when it fails.
void ResetWhenFull(Program& p, UnattendedLine& line, int percent, ReadOutResult& r) {
  if (r.records * 100 < percent * kMaxEventRecords) return;
  const auto refused = [&](const std::string& why) {
    r.resetText = station_texts::kNotReset + why;
    r.resetFailed = true;
  };
  line.Arm(kTransferSilenceMs);
  InstrumentSnapshot before;
  if (!TakeSnapshot(p, before)) return refused(station_texts::kNoAnswer);
  // Records or dose counted since the read-out are in no file: a reset would
  // lose them.
  if (before.records != r.records) return refused(station_texts::kNewRecordsSince);
  if (before.totalDose != r.savedTotal) return refused(station_texts::kDoseChangedSince);
  line.Arm(kTransferSilenceMs);
  if (ResetFromSnapshot(p) == ResetOutcome::Reset) {
    r.resetText = station_texts::kResetDone;
    return;
  }
  r.resetFailed = true;
  line.Arm(kTransferSilenceMs);
  r.resetText = RestoreSnapshot(p, before) ? station_texts::kResetFailedRestored
                                           : station_texts::kResetFailedCheck;
}

}  // namespace

void FileReadOut(Program& p, UnattendedLine& line, const FilingSetup& s, ReadOutResult& r) {
  if (!s.archive) return;
  r.archiveAsked = true;
  std::string why;
  ArchiveFiling filed;
  if (!s.archive->Import(r.dataFile, why, filed)) {
    r.archiveText = station_texts::kNotArchived + why;
    return;
  }
  r.archived = true;
  // What the import found odd in the file (a saturated counter above all) is
  // the operator's to see, on the line and in the log.
  r.archiveText = station_texts::kArchived;
  for (size_t i = 0; i < filed.warnings.size(); ++i)
    r.archiveText += (i == 0 ? station_texts::kWarningOpen : "; ") + filed.warnings[i];
  if (!filed.warnings.empty()) r.archiveText += ")";
  CheckLevels(s.levels, filed, r);
  if (s.resetPercent) ResetWhenFull(p, line, *s.resetPercent, r);
}

std::string FilingTail(const ReadOutResult& r) {
  std::string tail;
  for (const std::string* part : {&r.archiveText, &r.alertText, &r.resetText})
    if (!part->empty()) tail += "  " + *part;
  return tail;
}

void SoundOutcome(Program& p, bool success, bool alert) {
  if (alert) {
    for (int i = 0; i < kAlertRepeats; ++i) {
      p.svc.tone.On(kAlertHighHz);
      p.svc.clock.Pause(kAlertToneMs);
      p.svc.tone.On(kAlertLowHz);
      p.svc.clock.Pause(kAlertToneMs);
    }
    p.svc.tone.Off();
    if (success) return;
  }
  p.svc.tone.On(success ? kSuccessToneHz : kErrorToneHz);
  p.svc.clock.Pause(success ? kSuccessToneMs : kErrorToneMs);
  p.svc.tone.Off();
}

}  // namespace dz
