// The span of --period: FROM..TO, each a local day (the whole day), a local
// time, or either with a UTC offset, checked against the Gregorian calendar.
#pragma once
#include <string>

#include "export/readout/instant.h"

namespace dz::kex {

// One end of a span: "YYYY-MM-DD" (its first second, or with `endOfDay` its
// last) or "YYYY-MM-DDThh:mm[:ss]", optionally followed by "Z" or "+hh:mm" /
// "-hh:mm"; without an offset it is local wall-clock time.  False with
// `error` saying what is wrong.
bool ParseBound(const std::string& text, bool endOfDay, Instant& at, std::string& error);
// "FROM..TO", both included.  False with `error`: bad syntax, a date or time
// that does not exist, or TO before FROM.
bool ParsePeriod(const std::string& text, Instant& from, Instant& to, std::string& error);

}  // namespace dz::kex
