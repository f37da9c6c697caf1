#include "input/menu.h"

namespace dz {
namespace {

// Runs the operation; true when the row's rule closes the menu.
bool Run(Program& p, const MenuKey& row, uint8_t closeKey) {
  bool reset = false;
  Key ended;
  if (const auto* run = std::get_if<void (*)(Program&)>(&row.action)) (*run)(p);
  if (const auto* resets = std::get_if<bool (*)(Program&)>(&row.action)) reset = (*resets)(p);
  if (const auto* keyed = std::get_if<Key (*)(Program&)>(&row.action)) ended = (*keyed)(p);
  switch (row.next) {
    case MenuNext::Stay:
      return false;
    case MenuNext::Leave:
      return true;
    case MenuNext::LeaveAfterReset:
      return reset;
    case MenuNext::LeaveOnCloseKey:
      return ended.Is(closeKey);
  }
  return false;
}

}  // namespace

bool RunMenuKey(Program& p, std::span<const MenuKey> keys, Key key, uint8_t closeKey) {
  // An arrow or function key is no command, whatever its scan code spells.
  if (key.extended) return false;
  for (const MenuKey& row : keys) {
    if (row.key == key.code) return Run(p, row, closeKey);
  }
  return false;
}

void RunMenu(Program& p, void (*prompt)(Program& p), std::span<const MenuKey> keys,
             uint8_t closeKey) {
  for (;;) {
    prompt(p);
    const Key key = ReadKey(p);
    EchoKey(p, key);
    if (RunMenuKey(p, keys, key, closeKey)) return;
  }
}

}  // namespace dz
