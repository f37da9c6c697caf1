// The instrument summary block that heads the screen, the report, the data
// file and the hex dump.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// The summary block to ReportFile as HeaderMode says (data file or hex dump,
// dose report, screen); a failing channel is the channel's to report.
// Its RAM reads are made afresh whatever abort an earlier wait left.  When a
// key ends one of them the block is still written, "transfer aborted" follows
// on the console, and a file or printer channel is abandoned, so no file shows
// a dose or a record count the instrument never sent; AbortFlag stays set.
void WriteSummary(Program& p);
// The summary on the screen.
void ShowInfo(Program& p);

}  // namespace dz
