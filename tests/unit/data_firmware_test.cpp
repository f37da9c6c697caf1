/*
 * Runs ProfileOf on all 256 values a firmware byte can take and compares the profile with a table
 * of version ranges. A change to a version's behaviour has to be made in its row here, splitting
 * the range if its neighbours keep theirs.
 */
#include <gtest/gtest.h>

#include "data/firmware.h"

namespace dz {
namespace {

// Each run of versions with what the program does differently for it.
TEST(FirmwareProfiles, EveryVersionByItsGroup) {
  struct Group {
    int first, last;
    bool oldUnit, trailer, confirm;
    int rateFactor;
    bool firmwareOutdated, softwareOutdated;
  };
  // Both ends of a range are included. No row has both trailer and confirm, and 110 has neither,
  // which is why it stands alone.
  const Group groups[] = {
      {0, 105, true, true, false, 1, true, false},
      {106, 108, true, false, true, 1, true, false},
      {109, 109, true, false, true, 1, false, false},
      {110, 110, true, false, false, 1, false, true},
      {111, 115, true, true, false, 1, true, false},
      {116, 117, true, false, true, 1, true, false},
      {118, 119, true, false, true, 1, true, true},
      {120, 120, false, true, false, 1, true, false},
      {121, 125, false, false, true, 1, true, false},
      {126, 126, false, false, true, 2, false, false},
      {127, 129, false, false, true, 2, false, true},
      {130, 130, false, false, true, 2, false, false},
      {131, 255, false, false, true, 2, false, true},
  };
  // A range left out or listed twice moves this sum away from 256.
  int covered = 0;
  for (const auto& g : groups) {
    // An int, because a uint8_t would wrap from 255 to 0 and the last range would not end.
    for (int fw = g.first; fw <= g.last; ++fw, ++covered) {
      const FirmwareProfile p = ProfileOf(static_cast<uint8_t>(fw));
      EXPECT_EQ(p.oldUnit, g.oldUnit) << fw;
      EXPECT_EQ(p.writeTrailer, g.trailer) << fw;
      EXPECT_EQ(p.writeConfirm, g.confirm) << fw;
      EXPECT_EQ(p.rateFactor, g.rateFactor) << fw;
      EXPECT_EQ(p.connectFlagWrite, g.trailer) << fw;  // the 0x9F write goes with the trailer
      EXPECT_EQ(p.firmwareOutdated, g.firmwareOutdated) << fw;
      EXPECT_EQ(p.softwareOutdated, g.softwareOutdated) << fw;
    }
  }
  EXPECT_EQ(covered, 256);
}

}  // namespace
}  // namespace dz
