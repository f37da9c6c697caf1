/*
 * Runs the yearly commands against an open archive: it queries the year, shapes the result as
 * alerts, a page, a table or plain text, and hands that to the output writers. Alerts have their
 * own query and levels, so they branch off first; the other commands share one set of year
 * figures. A failed query ends the run before the output is touched.
 */
#include "export/cli/year_run.h"

#include <ctime>

#include "export/cli/export_run.h"
#include "export/cli/output_file.h"
#include "export/cli/table_output.h"
#include "export/formats/alerts_text.h"
#include "export/formats/year_report_html.h"
#include "export/formats/year_summary.h"
#include "export/readout/local_time.h"
#include "export/register/backend_registry.h"
#include "export/register/read_out_alerts.h"
#include "export/register/year_query.h"

namespace dz::kex {
namespace {

// The report's "now": --now, or the clock in local time.
std::string MadeAt(const Options& o) {
  // --now is used as given, which makes a page repeatable.
  if (!o.now.empty()) return o.now;
  int offset = 0;
  return IsoFields(InstantToLocal(static_cast<Instant>(std::time(nullptr)), offset));
}

// --alerts YEAR: the read-outs after which a wearer's dose reached a level.
int RunAlerts(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
              std::string& messages) {
  DoseLevels levels;
  levels.limitMsv = o.limitMsv;
  levels.investigateMsv = o.investigateMsv;
  levels.investigateMonthMsv = o.investigateMonthMsv;
  std::vector<ReadOutAlert> alerts;
  std::string reason;
  if (!ReadOutAlerts(archive, *o.alertsYear, levels, alerts, reason)) {
    messages += "dozimetar-export: " + ShownArchive(o.archive) + ": " + reason + "\n";
    return kExitFailed;
  }
  if (!WriteTextReported(files, o.output, AlertsText(*o.alertsYear, alerts, levels), messages))
    return kExitFailed;
  return kExitDone;
}

}  // namespace

int RunYearly(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
              std::string& messages) {
  if (o.alertsYear) return RunAlerts(o, archive, files, messages);
  // The caller must have set one of the three years: without alertsYear and reportYear,
  // summaryYear is read without a test.
  const int year = o.reportYear ? *o.reportYear : *o.summaryYear;
  YearFigures figures;
  std::string reason;
  if (!QueryYearFigures(archive, year, figures, reason)) {
    messages += "dozimetar-export: " + ShownArchive(o.archive) + ": " + reason + "\n";
    return kExitFailed;
  }
  Levels levels;
  // The yearly investigation level is called investigateYearMsv here but investigateMsv in
  // DoseLevels, so the two blocks must be kept in step by hand.
  levels.limitMsv = o.limitMsv;
  levels.investigateYearMsv = o.investigateMsv;
  levels.investigateMonthMsv = o.investigateMonthMsv;
  levels.unreadDays = o.unreadDays;
  if (o.summaryYear && o.csv)
    return WriteTableReported(files, o, YearSummaryTable(figures, levels), messages) ? kExitDone
                                                                                     : kExitFailed;
  const std::string text =
      o.reportYear
          ? YearReportHtml(figures, levels, {ShownArchive(o.archive), MadeAt(o), DOZIMETAR_VERSION})
          : YearSummaryText(figures, levels, o.wide);
  if (!WriteTextReported(files, o.output, text, messages)) return kExitFailed;
  return kExitDone;
}

}  // namespace dz::kex
