// User name entry and the configuration backup menu behind it: the name goes
// into EeImage bytes 64-79 as code page 852 bytes; an entry that begins with
// the backup marker opens the menu for the spare area (EeSpare) instead.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// Entries that begin with this character open the backup menu.
constexpr char kBackupMarker = '#';

// Stores a typed name (UTF-8, at most 16 characters) in bytes 64-79, padded
// with blanks.  When a character has no code page 852 byte nothing is changed
// and that character is returned.
std::optional<std::string> StoreUserName(EeImage& image, std::string_view typed);

// The key that ends the backup menu.
constexpr uint8_t kBackupClose = 'Q';

// Asks first while the instrument's records are not saved with H (see
// MayRenameWearer); any answer but D changes nothing and returns no key.
// Reads a line; opens BackupMenu, or stores the name in EeImage, shows the
// summary and says how the name reaches the instrument.  A name that cannot
// be stored is refused in words and the field is unchanged.  Returns Q when
// the backup menu ran (it ends on Q), else no key.
Key EnterUserName(Program& p);
// The backup menu loop; ends on Q.
void BackupMenu(Program& p);
// EeSpare bytes 0-63 = EeImage bytes 0-63.  Sends nothing.
void CopyImageToSpare(Program& p);
// Exchanges EeImage bytes 0-63 with EeSpare bytes 0-63.  Sends nothing.
void SwapImageAndSpare(Program& p);

}  // namespace dz
