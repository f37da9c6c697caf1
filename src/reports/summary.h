// The instrument summary block that heads the screen, the report, the data
// file and the hex dump.
#pragma once
#include <cstdint>
#include <string>

#include "data/summary_values.h"
#include "program.h"

namespace dz {

// The summary block to ReportFile as HeaderMode says (data file or hex dump,
// dose report, screen), from the configuration image, the firmware version,
// ClockNow and `values`; no instrument is asked.  StartTime is refreshed from
// the image.  A failing channel is the channel's to report.  With
// values.aborted the block is still written, "transfer aborted" follows on the
// console, and a file or printer channel is abandoned, so no file shows a dose
// or a record count the instrument never sent.  So it is when the values, or
// the firmware version that chooses the unit, never read the same twice in a
// row: report_texts::kUnsettled on the console, and no file.
void RenderSummary(Program& p, const SummaryValues& values);
// The values, or the firmware version, are the last of reads that never agreed.
bool SummaryUnsettled(const Program& p, const SummaryValues& values);
// Renders the block from the connection's reading of the values
// (SummaryValuesOfConnection: the one this connection verified, or a new one,
// read afresh whatever abort an earlier wait left; a key that ends a read
// leaves AbortFlag set).
void WriteSummary(Program& p);
// The summary on the screen.
void ShowInfo(Program& p);

}  // namespace dz
