/*
 * Settles COM1 in the settings first and copies both port names into the mapping last, so the
 * mapping carries the winner.
 */
#include "ports/com_choice.h"

namespace dz {

ComMapping ChooseComPorts(Settings& settings, const ComChoice& choice, const PortListing& listing) {
  ComMapping com;
  com.fromSettings = choice.named;
  if (!choice.portArgument.empty()) {
    settings.com1 = choice.portArgument;
    com.com1FromCommandLine = true;
  } else if (!choice.named[0]) {
    const auto usb = SoleUsbPort(listing, choice.defaultIsPort);
    // A USB port that com1 already names changes nothing, so no reason is recorded.
    if (usb && *usb != settings.com1) {
      com.foundAutomatically = "the only USB serial port; " + choice.defaultIsNoPort;
      settings.com1 = *usb;
      settings.com1Found = *usb;
    }
  }
  com.paths = com.devices = {settings.com1, settings.com2};
  return com;
}

}  // namespace dz
