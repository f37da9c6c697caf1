// The instrument's live values the summary shows beside the configuration
// image: read from its RAM by the link layer, rendered by the reports from
// this plain data.
#pragma once
#include <cstdint>

namespace dz {

struct SummaryValues {
  uint8_t pointerHigh = 0;  // the live event pointer (a high byte of 0 is no pointer)
  uint8_t pointerLow = 0;
  int32_t totalDose = 0;  // impulses, 24 bits
  // A key ended one of the reads: the values from there on are the skipped
  // reads' 0 and must not reach a file.
  bool aborted = false;
  // No two reads in a row agreed (a line that changes bytes): the values are
  // the last read's, fit for no file.
  bool unsettled = false;

  bool operator==(const SummaryValues&) const = default;
};

}  // namespace dz
