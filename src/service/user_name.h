// User name entry and the configuration backup menu behind it.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

// Entries that begin with this character open the backup menu.
constexpr char kBackupMarker = '#';

void EnterUserName(Program& p);
void BackupMenu(Program& p);
void CopyImageToSpare(Program& p);
void SwapImageAndSpare(Program& p);

}  // namespace dz
