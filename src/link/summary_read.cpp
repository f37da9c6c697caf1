#include "link/summary_read.h"

#include "link/agreed_read.h"
#include "link/commands.h"

namespace dz {
namespace {

SummaryValues ReadOnePass(Program& p) {
  SummaryValues v;
  v.pointerHigh = GetRamByte(p, ram::kEventPointer);
  v.pointerLow = GetRamByte(p, ram::kEventPointer + 1);
  const int32_t b0 = GetRamByte(p, ram::kTotalDose);
  const int32_t b1 = GetRamByte(p, ram::kTotalDose + 1);
  const int32_t b2 = GetRamByte(p, ram::kTotalDose + 2);
  v.totalDose = b0 << 16 | b1 << 8 | b2;
  v.aborted = p.link.AbortFlag;
  return v;
}

}  // namespace

SummaryValues ReadSummaryValues(Program& p) {
  p.link.AbortFlag = false;
  SummaryValues last;
  const auto agreed = ReadUntilAgreed(
      p, [&p] { return ReadOnePass(p); }, last);
  if (agreed) return *agreed;
  if (!last.aborted) last.unsettled = true;
  return last;
}

SummaryValues SummaryValuesOfConnection(Program& p) {
  if (p.data.SummaryHeld) return p.data.Summary;
  const SummaryValues v = ReadSummaryValues(p);
  if (!v.aborted && !v.unsettled) {
    p.data.Summary = v;
    p.data.SummaryHeld = true;
  }
  return v;
}

void ForgetSummaryValues(Program& p) {
  p.data.SummaryHeld = false;
}

}  // namespace dz
