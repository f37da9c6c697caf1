/*
 * Sorts a record count into three levels and words them for the operator. MemoryFillOf alone holds
 * the thresholds, so text and advice agree; Room yields an empty string.
 */
#include "reports/memory_fill.h"

#include "data/memory_map.h"
#include "reports/report_texts.h"
#include "text/format.h"

namespace dz {

MemoryFill MemoryFillOf(int records) {
  // Comes first because a full count also passes the 90 % test.
  if (records >= kMaxEventRecords) return MemoryFill::Full;
  // Within 10 % of full: 90 % of 4064 is 3657.6, so from record 3658 on.
  if (records * 10 >= kMaxEventRecords * 9) return MemoryFill::NearlyFull;
  return MemoryFill::Room;
}

std::string MemoryFillText(int records) {
  const std::string count = FormatInt(records) + report_texts::kRecordsOf +
                            FormatInt(kMaxEventRecords) + report_texts::kRecords;
  switch (MemoryFillOf(records)) {
    case MemoryFill::Full:
      return report_texts::kMemoryFull + count;
    case MemoryFill::NearlyFull:
      // Integer division cuts the percentage: 4063 records give 99, so a nearly full memory never
      // reads 100 %.
      return report_texts::kMemoryNearlyFull + count + " (" +
             FormatInt(records * 100 / kMaxEventRecords) + " %)";
    case MemoryFill::Room:
      break;
  }
  return {};
}

std::string MemoryFillLine(int records) {
  switch (MemoryFillOf(records)) {
    case MemoryFill::Full:
      return "  " + MemoryFillText(records) + report_texts::kFullAdvice;
    case MemoryFill::NearlyFull:
      return "  " + MemoryFillText(records) + report_texts::kNearlyFullAdvice;
    case MemoryFill::Room:
      break;
  }
  return {};
}

}  // namespace dz
