/*
 * Fetches five RAM bytes one after another and packs the last three into one number.
 */
#include "link/summary_read.h"

#include "link/commands.h"

namespace dz {

SummaryValues ReadSummaryValues(Program& p) {
  p.link.AbortFlag = false;
  SummaryValues v;
  v.pointerHigh = GetRamByte(p, ram::kEventPointer);
  v.pointerLow = GetRamByte(p, ram::kEventPointer + 1);
  const int32_t b0 = GetRamByte(p, ram::kTotalDose);
  const int32_t b1 = GetRamByte(p, ram::kTotalDose + 1);
  const int32_t b2 = GetRamByte(p, ram::kTotalDose + 2);
  // Bytes 0x01, 0x86, 0xA0 give 0x0186A0, which is 100000.
  v.totalDose = b0 << 16 | b1 << 8 | b2;
  v.aborted = p.link.AbortFlag;
  return v;
}

}  // namespace dz
