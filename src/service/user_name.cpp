#include "service/user_name.h"

namespace dz {

void EnterUserName(Program&) {  }  // TODO: not built yet

void BackupMenu(Program&) {  }  // TODO: not built yet

void CopyImageToSpare(Program&) {  }  // TODO: not built yet

void SwapImageAndSpare(Program&) {  }  // TODO: not built yet

}  // namespace dz
