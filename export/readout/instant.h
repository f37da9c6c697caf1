// An instant of the dose register and the read-outs it is made from: seconds
// since 1970-01-01T00:00:00Z; and the instrument's counter at full scale.
#pragma once
#include <cstdint>

namespace dz::kex {

using Instant = int64_t;  // seconds since 1970-01-01T00:00:00Z

// The largest running total the instrument's 24-bit counter holds: a counter
// that shows it has stopped counting, and every dose after it is a lower bound.
constexpr int32_t kSaturatedTotal = 16777215;

}  // namespace dz::kex
