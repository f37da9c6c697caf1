#include "data/firmware.h"

#include <array>

namespace dz {
namespace {

// One row a run of versions, from `first` up to the next row's first.
struct Row {
  int first;
  FirmwareProfile profile;
};

// oldUnit, writeTrailer, writeConfirm, rateFactor, connectFlagWrite,
// firmwareOutdated, softwareOutdated.
constexpr std::array<Row, 13> kProfiles = {{
    {0, {true, true, false, 1, true, true, false}},
    {106, {true, false, true, 1, false, true, false}},
    {109, {true, false, true, 1, false, false, false}},
    {110, {true, false, false, 1, false, false, true}},  // neither trailer nor confirmation
    {111, {true, true, false, 1, true, true, false}},
    {116, {true, false, true, 1, false, true, false}},
    {118, {true, false, true, 1, false, true, true}},
    {120, {false, true, false, 1, true, true, false}},
    {121, {false, false, true, 1, false, true, false}},
    {126, {false, false, true, 2, false, false, false}},
    {127, {false, false, true, 2, false, false, true}},
    {130, {false, false, true, 2, false, false, false}},
    {131, {false, false, true, 2, false, false, true}},
}};

}  // namespace

FirmwareProfile ProfileOf(uint8_t firmware) {
  const Row* found = &kProfiles[0];
  for (const Row& row : kProfiles) {
    if (row.first <= firmware) found = &row;
  }
  return found->profile;
}

}  // namespace dz
