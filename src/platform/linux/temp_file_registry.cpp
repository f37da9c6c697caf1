/*
 * Each slot goes from free through filling to in use by atomic steps, with the path copied before
 * the last one, so UnlinkAll in a signal handler passes over a name that is only half written.
 */
#include "platform/linux/temp_file_registry.h"

#include <unistd.h>

#include <cstring>

namespace dz {

int TempFileRegistry::Add(const std::string& path) {
  if (path.size() >= kPathRoom) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots_[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots_[i].path, path.c_str(), path.size() + 1);
    slots_[i].state.store(kInUse);
    return i;
  }
  return -1;
}

void TempFileRegistry::Remove(int slot) {
  if (slot >= 0 && slot < kSlots) slots_[slot].state.store(kFree);
}

void TempFileRegistry::UnlinkAll() {
  for (Slot& s : slots_) {
    if (s.state.load() == kInUse) ::unlink(s.path);
  }
}

}  // namespace dz
