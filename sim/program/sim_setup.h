// Bringing the simulated instrument up: loaded from its state file (its clock
// and counters catching up with the time it was stopped) or built new from
// the command line, with a generated history if asked.
#pragma once
#include <optional>
#include <string>

#include "model/instrument.h"
#include "sim_options.h"

namespace dz::sim {

// The PC's local date and time.
DateTime LocalNow();

// Loads or builds the instrument.  On failure (unreadable or broken state
// file) returns false with the reason; nothing is written.  `notes` receives
// remarks for standard error (options ignored because the state file wins).
bool BringUpInstrument(const SimOptions& options, std::optional<Instrument>& out,
                       std::string& notes, std::string& error);

}  // namespace dz::sim
