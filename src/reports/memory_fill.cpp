#include "reports/memory_fill.h"

#include "data/memory_map.h"
#include "text/format.h"

namespace dz {

MemoryFill MemoryFillOf(int records) {
  if (records >= kMaxEventRecords) return MemoryFill::Full;
  // Within 10 % of full: 90 % of 4064 is 3657.6, so from record 3658 on.
  if (records * 10 >= kMaxEventRecords * 9) return MemoryFill::NearlyFull;
  return MemoryFill::Room;
}

std::string MemoryFillText(int records) {
  const std::string count = FormatInt(records) + " od " + FormatInt(kMaxEventRecords) + " zapisa";
  switch (MemoryFillOf(records)) {
    case MemoryFill::Full:
      return "memorija puna: " + count;
    case MemoryFill::NearlyFull:
      return "memorija skoro puna: " + count + " (" + FormatInt(records * 100 / kMaxEventRecords) +
             " %)";
    case MemoryFill::Room:
      break;
  }
  return {};
}

std::string MemoryFillLine(int records) {
  switch (MemoryFillOf(records)) {
    case MemoryFill::Full:
      return "  " + MemoryFillText(records) +
             " - doza nakon zadnjeg zapisa nema vremena, resetirati dozimetar";
    case MemoryFill::NearlyFull:
      return "  " + MemoryFillText(records) + " - uskoro resetirati dozimetar";
    case MemoryFill::Room:
      break;
  }
  return {};
}

}  // namespace dz
