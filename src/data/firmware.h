// What the firmware version of an instrument changes in the program's dealings
// with it, from one table: the dose unit, how a block write ends, the rate
// factor, the RAM write after connecting, and the outdated-software warnings.
#pragma once
#include <cstdint>

namespace dz {

struct FirmwareProfile {
  // Doses in the older unit (mR) below 120, in uSv from 120 on.
  bool oldUnit = false;
  // A block write is answered with its sum and then the two-byte reply trailer.
  bool writeTrailer = false;
  // A block write waits for 'Y' (or 0x00 to reject) after the sum.
  bool writeConfirm = false;
  // The live rate count is doubled from 126 on.
  int rateFactor = 1;
  // RAM 0x9F is set to 7 after connecting (the firmware that takes the trailer).
  bool connectFlagWrite = false;
  // "Zastarjeli PX firmware": the maker no longer supports this firmware.
  bool firmwareOutdated = false;
  // This program is too old for the firmware: a newer one should be fetched.
  bool softwareOutdated = false;
};

// The profile of a version; 0 (not read) has the profile of the oldest firmware.
FirmwareProfile ProfileOf(uint8_t firmware);

}  // namespace dz
